// The main window: one dialog that owns the chart, the serial port, the
// record file and the readouts for the whole life of the program.
#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "acquisition/Acquisition.h"
#include "acquisition/SessionWriter.h"
#include "app/InstrumentSlot.h"
#include "app/InstrumentStrip.h"
#include "chart/PlotCtrl.h"
#include "chart/StripView.h"
#include "chart/TickShare.h"
#include "instruments/InstrumentTalk.h"
#include "instruments/ProfileFile.h"
#include "platform/DeviceWatch.h"
#include "platform/Dialog.h"
#include "platform/SingleInstance.h"
#include "records/CsvExport.h"
#include "records/Recording.h"
#include "res/Resource.h"
#include "serial/GpibShare.h"
#include "serial/PortEnum.h"
#include "serial/Reconnect.h"
#include "serial/SerialLink.h"

// Dialog timers.
constexpr plat::UINT TIMER_DEMO = 1;
constexpr plat::UINT TIMER_TX_LAMP = 3;
constexpr plat::UINT TIMER_RX_LAMP = 4;
constexpr plat::UINT TIMER_FLUSH = 5;
constexpr plat::UINT TIMER_VIEW = 6;
constexpr plat::UINT TIMER_QUERY = 7;  // the next query or timeout of a queried instrument
constexpr plat::UINT TIMER_RECONNECT = 8;  // looks for a lost port once a second

// Posted to itself once the window is up: open the record file named at start.
constexpr plat::UINT WM_OPEN_AT_START = plat::WM_USER + 1;
// Posted by the MQTT client's thread when the broker connection changes.
constexpr plat::UINT WM_PUBLISH_STATE = plat::WM_USER + 40;
// A later start of the program handed its request over (come to the front, open a file).
constexpr plat::UINT WM_INSTANCE_REQUEST = plat::WM_USER + 2;

class CStatsDlg;
class CPublisher;

// Lamp states.
constexpr int LAMP_OFF = 0;
constexpr int LAMP_ON = 2;

// Demo readings produced since the process started.
extern std::int64_t g_nDemoTick;

class CLoggerDlg : public plat::CDialog {
public:
    CLoggerDlg();
    ~CLoggerDlg() override;

    // The readouts after a reading: the count, the reading, the shown extremes.
    void RefreshReadouts(std::int32_t count, double value);
    // Maximum and Minimum from the chart's last paint.
    void RefreshExtremes();
    // Maximum and Minimum show these extremes ("-" for the no-value markers).
    void ShowExtremes(double high, double low);

    // Handlers, public so tests can drive them as the window would.
    void OnClearAll();
    void OnConnect();
    void OnCommReceive(plat::WPARAM wParam, plat::LPARAM lParam);
    void OnDeviceChange(plat::WPARAM nEventType, plat::LPARAM dwData);
    void OnFileOpen();
    // File > Open's work once a path is chosen; also the file named on the command line.
    void OpenRecordFile(const std::string& path);
    void OnFileSave();
    void OnFileExit();
    // File > Export: the chart with its labels as a PNG, the readings as CSV.
    void OnExportPng();
    void OnExportCsv();
    // Analysis > Statistics: the non-modal statistics window.
    void OnStatistics();
    CStatsDlg* StatsWindow() const { return m_statsDlg.get(); }
    // The readings of instrument `slotId` (the chart's for the shown one), none once it is removed.
    const CPlotStore* StoreOf(int slotId) const;
    // The statistics window is told of every instrument of the bench again.
    void ShowStatsInstruments();
    // The client area the chart and its axis labels take (client pixels).
    plat::RECT ChartArea() const;
    // The samples the chart shows now: first index and count.
    std::pair<std::int64_t, std::int64_t> SamplesInView() const;
    void CloseRecordFile();
    // Options > Publish to MQTT..., and publishing while recording.
    void OnPublishOptions();
    void StartPublishing(const PortId& port, std::uint32_t baud);
    void StopPublishing();
    // The state line and its tooltip; the counts change with every reading,
    // so the view's tick shows them again while publishing.
    void ShowPublishState();
    CPublisher* Publisher() const { return m_acq->Publisher(); }
    void OnDemo();
    void DemoTick();
    void OnAutoY();
    void OnAutoX();
    void OnXScroll();
    void OnModeEquidistant();
    void OnModeAverage();
    void OnModePeakToPeak();
    void UpdateYAxisLabels();
    void UpdateXAxisLabels();
    // The X labels as times of day, when View > Time axis is on (TimeAxisView.cpp).
    void UpdateTimeAxisLabels();
    // The Y labels' texts as shown: the chart's, or offsets from the common
    // value written above the axis (empty when none); and the label column's
    // width that holds the widest of them (client pixels).
    struct YAxisTexts {
        std::vector<std::string> labels;
        std::string common;
        int column = 0;
    };
    YAxisTexts ChooseYAxisTexts(int chartRight);
    // Where the Y labels stand along the plot, as last laid out (at start,
    // the template's places along the template's plot): the plot's top and
    // height, each label's centre and whether it is shown. While there is no
    // range to label, the labels keep these places in proportion to the
    // plot, so a window made smaller never leaves them below it.
    struct YLabelPlaces {
        int top = 0;
        int height = 0;
        int centre[res::kAxisLabelCount] = {};
        bool shown[res::kAxisLabelCount] = {};
    };
    YLabelPlaces m_yLabelPlaces;
    void RememberYLabelPlaces();
    void KeepYLabelsOnThePlot();
    void RefreshViewControls();
    // What the axis labels were last laid out from: the plot's box, the
    // dialog's units and the chart's ticks (valid false: lay them out again).
    // A reading or a view tick that finds the same leaves the labels as they
    // stand: a steady view costs no label work at all.
    struct YAxisStamp {
        bool valid = false;
        plat::RECT chart{};
        plat::DialogUnits units{};
        bool few = false;  // no range to label: the labels kept their places
        int count = 0;
        double bottom = 0, step = 0;
        std::array<int, CPlotCtrl::kYLabelSlots> rows{};
        std::array<std::string, CPlotCtrl::kYLabelSlots> texts;
    };
    struct XAxisStamp {
        bool valid = false;
        plat::RECT chart{};
        plat::DialogUnits units{};
        int spacing = 0;
        bool time = false;  // the time axis
        CivilDate day{};    // the day its times count from
        double pitch = 0;   // pixels between two lines (the time axis: its step)
        // Each grid line: the sample (or the round time) it names, and its x.
        std::vector<std::pair<std::int64_t, int>> lines;
    };
    YAxisStamp m_yAxisStamp;
    XAxisStamp m_xAxisStamp, m_xAxisNow;
    // Current, Maximum and Minimum as last shown from readings and the chart
    // (none: shown otherwise since).
    std::optional<double> m_shownReading;
    std::optional<std::pair<double, double>> m_shownExtremes;

    // Lamps: the state is kept and the lamps are drawn with the dialog's paint.
    // Each stands just right of its label ("Tx" at 87, "Rx" at 112, both 13 x 8
    // dialog units at y 5), vertically centred on it, clear of the baud list.
    // Their places are in dialog units, so they follow the font; the size is pixels.
    static constexpr int kLampSize = 12;
    plat::POINT TxLampPos() const;  // top left, client pixels
    plat::POINT RxLampPos() const;
    // What a lamp at `at` draws on: its square and the outline's outer pixel.
    static plat::RECT LampArea(plat::POINT at);
    void DrawLamp(plat::CDC& dc, int x, int y, int state);
    // A lit lamp goes out at the next tick of its timer, which runs only
    // while the lamp is lit; a change repaints the lamp's square alone.
    void SetTxLamp(int state);
    void SetRxLamp(int state);
    // A notification's blink of the Rx lamp: lit, or put out when it has
    // been lit nearly as long as its timer would keep it.
    void BlinkRxLamp();

    // The view timer refreshes what follows the chart (labels, extremes,
    // buttons, scroll bar). After a few ticks with nothing new it rests;
    // input, messages, demo readings and chart paints wake it.
    void WakeViewTimers();
    // The view's tick alone (another instrument's reading: the chart has nothing new).
    void WakeViewTimer();
    // In a reading's notification: the chart's repaint tick and the view
    // tick run there when they are nearly due, so following an instrument
    // costs the thread one wake a reading. False when the view tick was not due.
    bool ShareReadingWake();
    static constexpr plat::UINT kViewMs = 100;  // the view timer's period

    // A record-file write or flush failed (the file is closed already): one
    // message with the reason; acquisition goes on in the chart.
    void OnRecordFileFailed(const std::string& reason);
    void OnRecordFileFailed(const std::string& path, const std::string& reason);
    // What became of the record files in a batch (a failure, a new file
    // after one, a name not of its own second), said in order.
    void TellRecordFile(const CRecording::Batch& batch);
    // The caption of a recording: the file being written (or none) and,
    // when a file was opened meanwhile, that one.
    void ShowRecordingCaption();
    // The record file or its folder was removed: its lines go on in a new
    // file, and the user is told where, or that no file could take them
    // (false: the recording has lost its file).
    bool KeepLostRecordFile();
    // At a stop: the bytes the system already holds for the port are recorded.
    void TakeWaitingBytes();

    // The line's state (which port is recorded) as the Rx lamp's tooltip;
    // the texts come from app/PortStatus.h.
    void ShowPortStatus(const std::string& text);
    const std::string& PortStatus() const { return m_szPortStatus; }
    // Where the pointer finds it: the "Rx" label and its lamp (client pixels).
    plat::RECT PortStatusArea() const;
    // Instruments that must be asked. The port has been opened (at Connect,
    // or again after it was lost): its input is purged, the set-up commands
    // of the chosen profile go out, then the first query. Nothing for a
    // talk-only instrument.
    void OnPortOpened();
    // The connection ends: no more commands.
    void StopTalking();
    // The profile the Device list names, or none.
    const InstrumentProfile* SelectedProfile() const;
    // "3 queries unanswered (READ?, timeout 1 s)...", empty when none were.
    std::string UnansweredText() const;
    const CInstrumentTalk& Talk() const { return m_acq->Talk(); }
    // Options > Reconnect automatically: a recording whose port goes away
    // waits for the same instrument and goes on in the same file.
    void OnReconnectOption();
    // Options > GPIB address: the instrument behind a GPIB adapter on the
    // port (taken at the next Connect).
    void OnGpibOptions();
    // At Connect: the GPIB address given is set on the port, or the
    // connection is refused with a message (a talk-only Device).
    bool PrepareGpib(const PortId& port);
    // Another instrument of the bench behind a GPIB adapter on `port`
    // (the port's name as its instrument has it), or none.
    const CInstrumentSlot* GpibNeighbour(const PortId& port) const;
    // An instrument's publishing settings.
    MqttOptions MqttOf(const CInstrumentSlot& slot) const;
    // The GPIB adapters the window's instruments share, by port.
    CGpibAdapters m_gpibAdapters;
    // Once the adapter is set up: the port's status names it and its version.
    void ShowGpibStatus();
    // View > Time axis: the X labels show the time of day the readings came
    // at (the sample numbers are the default); remembered in the settings.
    void OnTimeAxisOption();
    void LoadTimeAxisOption();
    static constexpr const char* kTimeAxisEntry = "TimeAxis";
    // View > All instruments (AllInstrumentsView.cpp): a strip per
    // instrument, stacked, on one time axis, in the place of the chart and
    // its axis labels. Its runs are the window's instruments as they record,
    // or those of a session file opened (m_szSessionFile names it) until
    // the next Connect or Clear All.
    void OnAllInstrumentsView();
    void ShowAllInstruments(bool show);
    bool IsShowingAllInstruments() const { return m_bAllInstruments; }
    void SetUpAllInstrumentsView();
    void PlaceStripView();
    // File > Open of a session file: every instrument's record files in the view.
    void OpenSessionFile(const std::string& path);
    // The live instruments' runs, one per instrument (by its slot's id): a
    // recording starts (its run emptied and named), a reading, a lost port,
    // an instrument removed.
    void StripRecordingStarted(const CInstrumentSlot& slot, CivilDate day);
    void StripReading(const CInstrumentSlot& slot, double value, std::int64_t arrivalMs);
    void StripPortLost(const CInstrumentSlot& slot);
    void StripInstrumentRemoved(const CInstrumentSlot& slot);
    // The run of `slot`, made when it has none.
    std::size_t StripRunOf(const CInstrumentSlot& slot);
    std::vector<int> m_stripSlotIds;  // run i shows the instrument of slot id m_stripSlotIds[i]
    // Clear All: the live runs emptied, or a session file shown put away.
    void ClearAllInstrumentsView();
    CStripView m_strips;
    plat::IControlWindow* m_pStripWindow = nullptr;
    bool m_bAllInstruments = false;
    std::string m_szSessionFile;
    // The axis labels shown when the chart gave its place to the strips.
    std::array<bool, res::kAxisLabelCount> m_yLabelsShown{}, m_xLabelsShown{};
    bool m_bScrollBarShown = true;

    bool ReconnectEnabled() const { return m_bReconnect; }
    // Connected, or waiting for the port of a recording to come back.
    bool IsRecording() const { return m_acq->IsRecording(); }
    bool WaitingForPort() const { return m_acq->WaitingForPort(); }
    // The port of the recording has been opened and set up again after an
    // absence (the record file says so already, or failed at it: `fileFailure`
    // says why): the point where whatever an instrument must be told after a
    // connect is sent again.
    void OnPortReopened(const std::string& fileFailure);
    // The settings file's section and entry of the option.
    static constexpr const char* kOptionsSection = "Options";
    static constexpr const char* kReconnectEntry = "ReconnectAutomatically";
    // The network port (tcp://HOST:PORT) last connected to, listed after the serial ports.
    static constexpr const char* kNetworkPortEntry = "NetworkPort";
    // The port last connected to (COMn or tcp://...): a network port there is chosen at start.
    static constexpr const char* kPortEntry = "Port";
    static std::string RememberedNetworkPort();

    // --- The bench (app/Bench.cpp): several instruments in one window.
    // Instruments > Add instrument: a new one, shown, with no port chosen.
    void OnAddInstrument();
    // Instruments > Remove instrument: the shown one goes (a recording asks
    // first and keeps its file); another is shown.
    void OnRemoveInstrument();
    void OnRenameInstrument();
    // Shows instrument `index` in the top row, readouts and chart.
    void SelectInstrument(std::size_t index);
    // Connect all / Disconnect all: every instrument with a port that is not
    // recording starts; every recording one ends.
    void OnConnectAll();
    void OnDisconnectAll();
    std::size_t InstrumentCount() const { return m_instruments.size(); }
    std::size_t ShownIndex() const;
    CInstrumentSlot& Instrument(std::size_t index) { return *m_instruments[index]; }
    // The name an instrument goes by on screen and in messages, and in its
    // record files' and topics' names once the window records several.
    std::string DisplayName(const CInstrumentSlot& slot) const;
    // Whether what a handler shows is for the screen: the instrument it runs
    // for is the shown one.
    bool Shown() const { return m_pCur == m_pShown; }
    // The caption of the current instrument (shown when it is shown).
    void SetWindowText(const std::string& text);
    // Messages name the instrument they are about once there are several.
    int MessageBox(const std::string& text, const std::string& caption, plat::UINT type = plat::MB_OK);
    // Makes `slot` the current instrument (see InstrumentSlot.h).
    void MakeCurrent(CInstrumentSlot& slot);
    // While it lives, `slot` is the current instrument; then the one before
    // is again, or the shown one when the one before was shown (another may
    // have been shown meanwhile, and the one before removed).
    class CurrentInstrument {
    public:
        CurrentInstrument(CLoggerDlg& dlg, CInstrumentSlot& slot)
            : m_dlg(dlg), m_prev(*dlg.m_pCur), m_bPrevShown(dlg.m_pCur == dlg.m_pShown) {
            dlg.MakeCurrent(slot);
        }
        ~CurrentInstrument() { m_dlg.MakeCurrent(m_bPrevShown ? *m_dlg.m_pShown : m_prev); }
        CurrentInstrument(const CurrentInstrument&) = delete;
        CurrentInstrument& operator=(const CurrentInstrument&) = delete;

    private:
        CLoggerDlg& m_dlg;
        CInstrumentSlot& m_prev;
        bool m_bPrevShown;
    };
    CInstrumentSlot* SlotById(int id);
    // `each` for every instrument, it made current (one removed meanwhile is skipped).
    void ForEachInstrument(const std::function<void()>& each);
    // The files a Disconnect all or the window's end kept, said in one message.
    void TellSavedFiles(const std::vector<std::string>& saved);
    // The timers of an instrument's queries and of its wait for a lost port.
    plat::UINT QueryTimer() const;
    plat::UINT ReconnectTimer() const;
    static plat::UINT QueryTimerOf(int slotId);
    static plat::UINT ReconnectTimerOf(int slotId);
    // The instrument set and its settings, in the settings file.
    void SaveInstruments();
    void LoadInstruments();
    // The strip shows two or more instruments, above the chart.
    void LayOutInstrumentStrip();
    void RefreshInstrumentStrip();
    std::vector<CInstrumentStrip::Cell> StripCells() const;
    CInstrumentStrip m_strip;
    int m_nStripHeight = 0;  // pixels the chart gave the strip
    bool m_bStripDirty = false;
    // The Connect button's tooltip says when the shown instrument has no port chosen.
    void RefreshConnectTip();
    bool m_bConnectTipShown = false;  // an instrument's counts changed since the strip was drawn
    // The caption of the current instrument (per instrument, see MakeCurrent).
    std::string m_szCaption;
    // While Disconnect all runs: the files kept, said in one message at its end.
    std::vector<std::string>* m_pSavedPaths = nullptr;
    // An instrument's timer (its queries, its wait for its port) is handled
    // with it current; false for a timer of none.
    bool OnInstrumentTimer(plat::UINT id);
    // Its link tells this window, tagged with its id.
    void SetUpInstrument(CInstrumentSlot& slot);
    // The top row's port, baud and Device are the shown instrument's: kept
    // into it, and shown from it.
    void KeepShownSettings();
    void ShowInstrumentSettings();
    void ShowShownInstrument();
    // Connect for the current instrument, with its own settings (Connect all).
    void ConnectCurrent();
    // The name the current instrument's record files and topics carry
    // (empty: files named as a single instrument's are).
    std::string RecordingName() const;
    // Another instrument that records from `port`, or none.
    const CInstrumentSlot* PortHolder(const PortId& port) const;
    // The port list's text of the current instrument, its baud rate and its
    // Device's profile (the top row's for the shown one).
    std::string CurrentPortText() const;
    std::uint32_t CurrentBaud() const;
    static constexpr unsigned kReceiveGatherMs = 10;
    // The session file while several instruments record together (BenchSession.cpp).
    void UpdateBenchSession();
    std::unique_ptr<CSessionWriter> m_benchSession;
    std::vector<int> m_sessionSlots;  // the session's instruments, in its order (slot ids)
    std::map<int, std::vector<std::string>> m_sessionFiles;  // each one's record files so far
    // A port came or went: the current instrument's part (hadPorts: the
    // list had ports before this news).
    // `probed`: the port list was probed for this news.
    void InstrumentDeviceChange(plat::WPARAM nEventType, bool hadPorts, bool probed);
    static constexpr const char* kInstrumentsSection = "Instruments";

    // The window's place and size are saved under this name when it closes.
    static constexpr const char* kPlacementKey = "MainWindow";

    // A record file to open as soon as the window is up (the command line's).
    std::string m_strOpenAtStart;
    // The process's exit status once the dialog has ended: 1 when it could
    // not start because another program holds the single-instance lock.
    int m_nExitCode = 0;

    // Members. Destruction runs in reverse order: the device watch, the
    // instruments (each one's serial port, its worker stopped, then its
    // recording, its file closed), the chart.
    bool m_bDemo = false;
    int m_pYLabel[res::kAxisLabelCount] = {};  // Y label ids, bottom to top
    int m_pXLabel[res::kAxisLabelCount] = {};  // X label ids, left to right
    // The controls the readings and the view's ticks change, bound at set-up
    // (DoDataExchange) so that no update looks them up by id.
    plat::DlgItem m_wndRecords, m_wndCurrent, m_wndMaximum, m_wndMinimum;
    plat::DlgItem m_wndYLabel[res::kAxisLabelCount];
    plat::DlgItem m_wndXLabel[res::kAxisLabelCount];
    plat::DlgItem m_wndPlot, m_wndScrollBar, m_wndAutoY, m_wndAutoX, m_wndXScroll;
    std::uint32_t m_connectedPort = 0;
    // The ports in the port list, item by item.
    std::vector<PortInfo> m_ports;
    CPlotCtrl m_chart;
    // The instruments the window records (up to kMaxInstruments), each one's
    // whole acquisition, settings and readings; one at first. The top row,
    // readouts and chart show the selected one (m_pShown).
    static constexpr std::size_t kMaxInstruments = 8;
    std::vector<std::unique_ptr<CInstrumentSlot>> m_instruments = OneInstrument();
    CInstrumentSlot* m_pShown = m_instruments.front().get();
    // The instrument whose event is being handled (the shown one but for the
    // notifications, timers and Connect all of the others): the dialog's
    // per-instrument members hold its state, and these point at its parts.
    CInstrumentSlot* m_pCur = m_pShown;
    CAcquisition* m_acq = &m_pCur->acq;
    CRecording* m_recording = &m_acq->Recording();
    CSerialLink* m_comm = &m_acq->Link();
    int m_wndHScroll = res::IDC_HSCROLL;  // the scroll bar is a control of the dialog's window
    int m_nTxLamp = LAMP_OFF;
    int m_nRxLamp = LAMP_OFF;
    std::chrono::steady_clock::time_point m_rxLampLit;  // when the Rx lamp was last lit
    // Tells this window of serial ports that come and go.
    plat::DeviceWatch m_deviceWatch;
    // Takes the requests of later starts while this window runs.
    plat::InstanceRequests m_instanceRequests;
    bool m_bViewReady = false;  // the chart is configured and the label ids are known
    bool m_bViewResting = false;  // the view timer is stopped until something wakes it
    int m_nQuietViewTicks = 0;    // view ticks since the last wake
    CTickShare m_viewShare{kViewMs};  // view ticks taken in a reading's wake
    std::string m_szPortStatus;  // the Rx lamp's tooltip
    // The port the user chose (typed or picked), kept while the list is
    // refilled, and the text the last refill chose by itself.
    std::uint32_t m_chosenPort = 0;
    std::string m_szAutoPort;
    std::string m_szChosenNetwork;  // a tcp:// port the user typed or picked, else empty
    std::string m_szRecordsTip;  // the tooltip of Records (a full store, unanswered queries)
    // The Device list's profiles, item by item.
    ProfileSet m_profiles;
    std::string m_szUnansweredSince;  // local time of the first unanswered query in a row
    std::uint64_t m_nShortLines = 0;  // lines of one or two characters skipped since Connect
    // The day whose midnight the store's arrival times count from, and
    // where the local clock stepped against them: the recording's steps
    // while the store holds a recording, an opened file's otherwise.
    CivilDate m_storeDay{};
    bool m_bStoreOfRecording = false;
    std::vector<LocalTimeStep> m_openedFileSteps;
    // The day the running recording's arrival times count from.
    CivilDate m_recordingDay{};
    // A record file opened while recording: the chart shows it (its name
    // here) and the recording's readings go on into their own file unseen,
    // until Clear All. Empty: the chart shows the recording.
    std::string m_szViewedFile;
    std::string m_szPublishState;  // the state line beside the readouts
    std::string m_szPublishTip;    // and its tooltip
    bool m_bReconnect = false;  // Options > Reconnect automatically
    // Declared last: it reads the chart, so it goes first.
    std::unique_ptr<CStatsDlg> m_statsDlg;

protected:
    bool OnInitDialog() override;
    void OnCommand(plat::UINT id) override;
    void OnSysCommand(plat::UINT id, plat::LPARAM lParam) override;
    void OnTimer(plat::UINT id) override;
    void OnSize(int cx, int cy) override;
    void OnClose() override;
    void OnHScroll(plat::UINT nSBCode, plat::UINT nPos, int scrollBarId) override;
    void OnPaint(plat::CDC& dc) override;
    bool OnMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) override;
    bool PreTranslateKey(plat::UINT vk) override;
    void OnActivity() override;
    // Enter outside a push button: while connected it asks, as the close box
    // does; in the port list it connects to the port typed there.
    void OnOK() override;

private:
    void DoDataExchange();
    // Probes the ports and fills the port list, keeping `keep` selected when
    // it is still there (else the first port). Returns the ports found.
    const std::vector<PortInfo>& FillPortList(std::uint32_t keep = 0);
    // The present port the port list's text names, or none.
    const PortInfo* NamedPort() const;
    // The port, baud and device lists are usable only while disconnected.
    void EnableLists(bool enable);
    void StopDemo();
    // The two halves of OnConnect.
    void Connect(std::uint32_t baud);
    void Disconnect();
    void DrawSeparators(plat::CDC& dc);
    // Moves the plot's left edge (and the scroll bar's under it) to `left`;
    // the chart measures itself again.
    void MoveChartLeftEdge(int left);
    // Whether the axis labels stand as laid out from what the chart shows
    // now, and the record of what they were laid out from.
    bool YAxisAsLaidOut(bool few) const;
    void RememberYAxis(bool few);
    bool XAxisAsLaidOut();
    void XAxisNow(XAxisStamp& s) const;
    void RefreshRecordsTip();
    // The Device list from the built-in profiles and the user's file.
    void FillDeviceList();
    void ArmQueryTimer();
    void OnQueryTimer();
    // Complete lines were taken (the first answered the query in flight):
    // what the talk did is shown; short lines skipped are counted on the
    // Records tooltip.
    void LinesTaken(const CAcquisition::Received& received);
    void TalkEvents(const CInstrumentTalk::Events& events);
    // The option as the settings file has it (off when absent).
    void LoadOptions();
    // The port of the recording has gone and the option is on: the record
    // file says so and the window waits, still connected as far as the
    // user is concerned.
    void PortLost();
    // Looks for the lost port (deviceNews: the watcher told of an arrival).
    void TryPortReturn(bool deviceNews);
    // The single-instance guard at start: false when this start must end
    // (another instance took its request, or something else holds the lock).
    bool ClaimInstance();
    static std::vector<std::unique_ptr<CInstrumentSlot>> OneInstrument();
    void OnInstanceRequest();
    void LampChanged(plat::POINT at, plat::UINT timer, int state);
};
