// The main dialog's construction, start-up, command routing, Clear All and
// the framing lines of the top control row.
#include "app/LoggerDlg.h"

#include "publish/Publisher.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/PortStatus.h"
#include "app/StatsDlg.h"
#include "platform/Messages.h"
#include "platform/PortNames.h"
#include "platform/Profile.h"
#include "platform/Application.h"
#include "platform/Trace.h"
#include "res/Icon.h"
#include "res/Strings.h"
#include "res/Templates.h"

namespace {
constexpr plat::COLORREF kGrooveDark = 0x006F6F6F;
constexpr plat::COLORREF kGrooveLight = 0x00EFEFEF;
}  // namespace

CLoggerDlg::CLoggerDlg() : CDialog(res::MainDialogTemplate(), res::MainMenu()) {}

CLoggerDlg::~CLoggerDlg() {
    m_statsDlg.reset();
    // The window goes before the members it calls back into (the chart).
    if (HasWindow()) DestroyWindow();
    m_chart.DetachWindow();
}

void CLoggerDlg::DoDataExchange() {
    m_wndHScroll = res::IDC_HSCROLL;
    m_wndRecords = GetDlgItem(res::IDC_RECORDS);
    m_wndCurrent = GetDlgItem(res::IDC_CURRENT);
    m_wndMaximum = GetDlgItem(res::IDC_MAXIMUM);
    m_wndMinimum = GetDlgItem(res::IDC_MINIMUM);
    for (int k = 0; k < res::kAxisLabelCount; ++k) {
        m_wndYLabel[k] = GetDlgItem(res::kYLabelIds[k]);
        m_wndXLabel[k] = GetDlgItem(res::kXLabelIds[k]);
    }
    m_wndPlot = GetDlgItem(res::IDC_CHART);
    m_wndScrollBar = GetDlgItem(res::IDC_HSCROLL);
    m_wndAutoY = GetDlgItem(res::IDC_AUTO_Y);
    m_wndAutoX = GetDlgItem(res::IDC_AUTO_X);
    m_wndXScroll = GetDlgItem(res::IDC_X_SCROLL);
    // Binding the chart runs its window set-up for the first time.
    m_chart.AttachWindow(SubclassDlgItem(res::IDC_CHART, m_chart));
    if (plat::IControlWindow* strip = SubclassDlgItem(res::IDC_INSTRUMENTS, m_strip))
        m_strip.SetInvalidate([strip] { strip->Invalidate(false); });
    m_strip.SetOnChoose([this](int cell) { SelectInstrument(std::size_t(cell)); });
    ShowDlgItem(res::IDC_INSTRUMENTS, false);
}

bool CLoggerDlg::OnInitDialog() {
    DoDataExchange();

    const std::string about = res::LoadString(res::IDS_ABOUTBOX);
    if (!about.empty()) AppendAboutItem(res::IDM_ABOUTBOX, about);

    for (const res::IconImage& img : res::AppIconImages()) plat::SetApplicationIcon(img.size, img.size, img.argb);
    SetAppIcon();
    SetWindowText(res::LoadString(res::IDS_CAPTION));

    // Another instance runs: this one hands it the file to open and ends
    // without showing its window. That comes before the ports are probed:
    // a start that only passes a file on has no port to warn about.
    if (!ClaimInstance()) {
        DestroyWindow();
        return false;
    }

    // A network port recorded from last time is chosen again.
    if (IsTcpPortText(plat::GetProfileString(kOptionsSection, kPortEntry))) m_szChosenNetwork = RememberedNetworkPort();
    // The window is not shown yet: the warning comes before it.
    if (FillPortList().empty() && RememberedNetworkPort().empty())
        MessageBox(res::text::kNoPortAtStart, res::text::kWarning, plat::MB_OK);
    ShowPortStatus(portstatus::Idle());

    ComboSetCurSel(res::IDC_BAUD_LIST, 3);  // "9600 bps"
    LoadOptions();
    LoadTimeAxisOption();

    m_recording->ClearPending();
    m_recording->ResetCount();
    SetUpInstrument(*m_pShown);
    m_bDemo = false;

    // The lamp timers run only while a lamp is lit.
    SetTimer(TIMER_VIEW, kViewMs);

    // The built-in instrument profiles, then the user's.
    FillDeviceList();


    m_chart.PreSubclassWindow();

    // What follows a paint (Maximum, Minimum) is refreshed by the view timer.
    m_chart.SetPaintListener([this] { WakeViewTimers(); });
    m_chart.Configure({.xGridSpacing = 50,
                       .yGridRows = 10,
                       .columnStep = 1,
                       .traceColour = 0x000000FF,
                       .mode = CPlotCtrl::DisplayMode::PeakToPeak});

    std::copy(std::begin(res::kYLabelIds), std::end(res::kYLabelIds), m_pYLabel);
    std::copy(std::begin(res::kXLabelIds), std::end(res::kXLabelIds), m_pXLabel);
    // The template's labels stand along its plot; the plot may already be smaller.
    RememberYLabelPlaces();
    KeepYLabelsOnThePlot();
    m_bViewReady = true;
    SetUpAllInstrumentsView();

    SetDlgItemToolTip(res::IDC_MAXIMUM, res::text::kMaximumTip);
    SetDlgItemToolTip(res::IDC_MINIMUM, res::text::kMinimumTip);

    CheckRadioButton(res::IDC_MODE_EQUIDISTANT, res::IDC_MODE_PEAK_TO_PEAK, res::IDC_MODE_PEAK_TO_PEAK);

    plat::SCROLLINFO si = GetScrollInfo(m_wndHScroll);
    si.nMin = 0;
    si.nMax = 100;
    si.nPos = 0;
    SetScrollInfo(m_wndHScroll, si, true);
    EnableScrollBarArrows(m_wndHScroll, false);
    EnableScrollBarArrows(m_wndHScroll, true);
    si = GetScrollInfo(m_wndHScroll);
    si.nPage = 100;
    SetScrollInfo(m_wndHScroll, si, true);

    SetTimer(TIMER_FLUSH, CRecording::kFlushPeriodMs);
    // Whether readings will be published at Connect.
    ShowPublishState();
    // The instruments of the bench as they were last time, none connected.
    LoadInstruments();
    // Port arrivals and removals come as WM_DEVICECHANGE from here on.
    m_deviceWatch.Start(GetSafeHwnd());
    // Where the window was when it last closed; its size comes to the chart through OnSize.
    RestoreWindowPlacement(kPlacementKey);
    // A file named at start opens over the shown window, as File > Open does.
    if (!m_strOpenAtStart.empty()) plat::PostMessage(GetSafeHwnd(), WM_OPEN_AT_START, 0, 0);
    return true;  // the focus goes to the first tab stop, the port list
}

void CLoggerDlg::OnCommand(plat::UINT id) {
    // The user's commands are about the shown instrument, also when they
    // come while another's message is up.
    CurrentInstrument shown(*this, *m_pShown);
    switch (id) {
        case res::IDC_CONNECT: OnConnect(); break;
        case res::IDC_CLEAR_ALL: OnClearAll(); break;
        case res::ID_FILE_OPEN: OnFileOpen(); break;
        case res::ID_FILE_SAVE: OnFileSave(); break;
        case res::ID_FILE_EXIT: OnFileExit(); break;
        case res::ID_FILE_EXPORT_PNG: OnExportPng(); break;
        case res::ID_FILE_EXPORT_CSV: OnExportCsv(); break;
        case res::ID_ANALYSIS_STATISTICS: OnStatistics(); break;
        case res::ID_OPTIONS_MQTT: OnPublishOptions(); break;
        case res::ID_OPTIONS_RECONNECT: OnReconnectOption(); break;
        case res::ID_OPTIONS_GPIB: OnGpibOptions(); break;
        case res::ID_VIEW_TIME_AXIS: OnTimeAxisOption(); break;
        case res::ID_INSTRUMENT_ADD: OnAddInstrument(); break;
        case res::ID_INSTRUMENT_REMOVE: OnRemoveInstrument(); break;
        case res::ID_INSTRUMENT_RENAME: OnRenameInstrument(); break;
        case res::ID_CONNECT_ALL: OnConnectAll(); break;
        case res::ID_DISCONNECT_ALL: OnDisconnectAll(); break;
        case res::ID_VIEW_ALL_INSTRUMENTS: OnAllInstrumentsView(); break;
        case res::IDC_MODE_EQUIDISTANT: OnModeEquidistant(); break;
        case res::IDC_MODE_AVERAGE: OnModeAverage(); break;
        case res::IDC_MODE_PEAK_TO_PEAK: OnModePeakToPeak(); break;
        case res::IDC_AUTO_Y: OnAutoY(); break;
        case res::IDC_AUTO_X: OnAutoX(); break;
        case res::IDC_X_SCROLL: OnXScroll(); break;
        case res::IDC_DEMO: OnDemo(); break;
        default: CDialog::OnCommand(id); break;
    }
}

bool CLoggerDlg::OnMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
    // A notification names its instrument; the rest is the window's, handled
    // with the shown instrument current (another's message may be up).
    if (msg == WM_COMM_RECEIVE) {
        OnCommReceive(wParam, lParam);
        return true;
    }
    CurrentInstrument shown(*this, *m_pShown);
    switch (msg) {
        case plat::WM_DEVICECHANGE: OnDeviceChange(wParam, lParam); return true;
        case WM_OPEN_AT_START: OpenRecordFile(m_strOpenAtStart); return true;
        case WM_PUBLISH_STATE:
            ShowPublishState();
            if (m_instruments.size() > 1) RefreshInstrumentStrip();
            return true;
        case WM_INSTANCE_REQUEST: OnInstanceRequest(); return true;
        default: return CDialog::OnMessage(msg, wParam, lParam);
    }
}

void CLoggerDlg::OnActivity() { WakeViewTimers(); }

void CLoggerDlg::WakeViewTimers() {
    WakeViewTimer();
    m_chart.Wake();
}

void CLoggerDlg::WakeViewTimer() {
    m_nQuietViewTicks = 0;
    if (m_bViewResting && HasWindow()) {
        m_bViewResting = false;
        SetTimer(TIMER_VIEW, kViewMs);
        m_viewShare.Restarted();
    }
}

bool CLoggerDlg::ShareReadingWake() {
    // The chart first: its tick lays out the frame whose labels and extremes
    // the view tick then shows.
    m_chart.ShareWake();
    if (!HasWindow()) return false;
    const CTickShare::Share share = m_viewShare.Shared(CTickShare::Clock::now());
    if (share.timerMs) {
        m_nQuietViewTicks = 0;
        m_bViewResting = false;
        SetTimer(TIMER_VIEW, *share.timerMs);
    }
    if (share.run) RefreshViewControls();
    return share.run;
}

// Escape never ends the main window.
bool CLoggerDlg::PreTranslateKey(plat::UINT vk) { return vk == plat::VK_ESCAPE; }

const std::vector<PortInfo>& CLoggerDlg::FillPortList(std::uint32_t keep) {
    // A text the last refill did not choose itself is the user's choice
    // (typed or picked): it is selected again whenever it is listed, so a
    // port that goes and comes back is not swapped for another instrument.
    const std::string shown = GetDlgItemText(res::IDC_PORT_LIST);
    if (shown != m_szAutoPort) {
        m_chosenPort = plat::ParseComName(shown);
        m_szChosenNetwork = IsTcpPortText(shown) ? shown : std::string();
    }
    if (keep == 0) keep = m_chosenPort;
    m_ports = EnumeratePorts();
    ComboResetContent(res::IDC_PORT_LIST);
    int keepItem = -1;
    for (const PortInfo& p : m_ports) {
        const int item = ComboAddString(res::IDC_PORT_LIST, p.id.Name());
        ComboSetItemTip(res::IDC_PORT_LIST, item, p.description);
        if (keep != 0 && p.id.number == keep) keepItem = item;
    }
    // The network port last recorded from is listed after the serial ports
    // (nothing probes it: it is tried at Connect).
    const std::string network = RememberedNetworkPort();
    if (!network.empty()) {
        const int item = ComboAddString(res::IDC_PORT_LIST, network);
        // The box is narrow for an address: the tooltip names it whole.
        ComboSetItemTip(res::IDC_PORT_LIST, item, network + ": " + res::text::kNetworkPortTip);
        if (keep == 0 && m_szChosenNetwork == network) keepItem = item;
    }
    // A network port typed in is the user's choice as a listed port is.
    const bool typedNetwork = keepItem < 0 && keep == 0 && !m_szChosenNetwork.empty();
    if (keepItem >= 0)
        ComboSetCurSel(res::IDC_PORT_LIST, keepItem);
    else if (typedNetwork)
        SetDlgItemText(res::IDC_PORT_LIST, m_szChosenNetwork);
    else if (ComboGetCount(res::IDC_PORT_LIST) > 0)
        ComboSetCurSel(res::IDC_PORT_LIST, 0);
    // The first item stands in for a choice that is not listed now.
    m_szAutoPort = keepItem < 0 && !typedNetwork ? GetDlgItemText(res::IDC_PORT_LIST) : std::string();
    return m_ports;
}

void CLoggerDlg::EnableLists(bool enable) {
    if (!Shown()) return;
    EnableDlgItem(res::IDC_PORT_LIST, enable);
    EnableDlgItem(res::IDC_BAUD_LIST, enable);
    EnableDlgItem(res::IDC_DEVICE_LIST, enable);
}

void CLoggerDlg::OnClearAll() {
    m_chart.ClearSamples();
    // A file opened while recording gives the chart back to the recording.
    if (!m_szViewedFile.empty()) {
        m_szViewedFile.clear();
        m_storeDay = m_recordingDay;
        m_bStoreOfRecording = true;
        ShowRecordingCaption();
    }
    m_recording->ResetCount();
    SetDlgItemText(res::IDC_RECORDS, "0");
    SetDlgItemText(res::IDC_CURRENT, "-");
    SetDlgItemText(res::IDC_MAXIMUM, "-");
    SetDlgItemText(res::IDC_MINIMUM, "-");
    m_shownReading.reset();
    m_shownExtremes.reset();
    ClearAllInstrumentsView();
}

void CLoggerDlg::OnSize(int cx, int cy) {
    (void)cx;
    (void)cy;
    // The chart has its new size already: its columns follow its width, the
    // samples stay, and the labels move with its edges.
    if (!m_bViewReady || !m_chart.HasWindow()) return;
    m_chart.PreSubclassWindow();
    m_yAxisStamp.valid = m_xAxisStamp.valid = false;
    UpdateYAxisLabels();
    UpdateXAxisLabels();
    PlaceStripView();
    Invalidate();
}

namespace {
// Whether `r` meets the clip box: a readout's new text repaints the dialog
// behind it alone, and what lies elsewhere need not be drawn.
bool Meets(const plat::RECT& clip, const plat::RECT& r) {
    return r.left < clip.right && r.right > clip.left && r.top < clip.bottom && r.bottom > clip.top;
}
}  // namespace

void CLoggerDlg::OnPaint(plat::CDC& dc) {
    const plat::RECT clip = dc.GetClipBox();
    const int groove = GetDialogUnits().Y(24);
    if (Meets(clip, {0, 0, clip.right, 2}) || Meets(clip, {0, groove, clip.right, groove + 2})) DrawSeparators(dc);
    for (const auto& [at, state] : {std::pair{TxLampPos(), m_nTxLamp}, std::pair{RxLampPos(), m_nRxLamp}})
        if (Meets(clip, LampArea(at))) DrawLamp(dc, at.x, at.y, state);
}

// Two grooves, dark over light, frame the top row of controls: one at the
// top, one 24 units down, between the row and the chart. They run to the
// right edge of the client area whatever frame the window manager adds.
void CLoggerDlg::DrawSeparators(plat::CDC& dc) {
    const int right = std::max(GetWindowRect().Width() - 2, GetClientRect().Width());
    const plat::LogPen dark{plat::PenStyle::Solid, 1, kGrooveDark};
    const plat::LogPen light{plat::PenStyle::Solid, 1, kGrooveLight};
    const plat::LogPen previous = dc.SelectPen(dark);
    for (int y : {0, GetDialogUnits().Y(24)}) {
        dc.SelectPen(dark);
        dc.MoveTo(2, y);
        dc.LineTo(right, y);
        dc.SelectPen(light);
        dc.MoveTo(2, y + 1);
        dc.LineTo(right, y + 1);
    }
    dc.SelectPen(previous);
}
