// The bench: several instruments in one window. Each is a CInstrumentSlot;
// the top row, readouts and chart show one of them, and the instrument
// strip above the chart shows them all once there are two or more. The
// others record on: their notifications and timers are handled with them
// made current for the while (see InstrumentSlot.h).
#include <algorithm>
#include <string>
#include <utility>

#include "acquisition/InstrumentName.h"
#include "app/GpibDlg.h"
#include "app/NameDlg.h"
#include "app/LoggerDlg.h"
#include "app/PortStatus.h"
#include "app/StatsDlg.h"
#include "platform/PortNames.h"
#include "platform/Profile.h"
#include "platform/Trace.h"
#include "reading/ReadingText.h"
#include "res/Strings.h"

namespace {

// Timers of instruments other than the first slot's: two each.
constexpr plat::UINT kInstrumentTimerBase = 100;

std::string Section(std::size_t index) { return "Instrument" + std::to_string(index + 1); }

// "Instrument 2"'s record files and topics go by "instrument2".
std::string FileNameFor(const std::string& name, std::size_t index) {
    if (!name.empty() && !InstrumentNameProblem(name)) return name;
    return "instrument" + std::to_string(index + 1);
}

}  // namespace

std::vector<std::unique_ptr<CInstrumentSlot>> CLoggerDlg::OneInstrument() {
    std::vector<std::unique_ptr<CInstrumentSlot>> list;
    list.push_back(std::make_unique<CInstrumentSlot>(0));
    return list;
}

void CLoggerDlg::MakeCurrent(CInstrumentSlot& slot) {
    if (m_pCur == &slot) return;
    auto swapIn = [this](CInstrumentSlot::Parked& p) {
        std::swap(m_connectedPort, p.connectedPort);
        std::swap(m_chosenPort, p.chosenPort);
        std::swap(m_szAutoPort, p.autoPort);
        std::swap(m_szChosenNetwork, p.chosenNetwork);
        std::swap(m_szRecordsTip, p.recordsTip);
        std::swap(m_szUnansweredSince, p.unansweredSince);
        std::swap(m_szPortStatus, p.portStatus);
        std::swap(m_szCaption, p.caption);
        std::swap(m_nShortLines, p.shortLines);
        std::swap(m_storeDay, p.storeDay);
        std::swap(m_recordingDay, p.recordingDay);
        std::swap(m_bStoreOfRecording, p.storeOfRecording);
        std::swap(m_openedFileSteps, p.openedFileSteps);
        std::swap(m_szViewedFile, p.viewedFile);
        std::swap(m_szPublishState, p.publishState);
        std::swap(m_szPublishTip, p.publishTip);
        std::swap(m_bReconnect, p.reconnect);
    };
    // The dialog's members go back to the instrument they were of; the new one's come in.
    swapIn(m_pCur->parked);
    m_pCur = &slot;
    swapIn(slot.parked);
    m_acq = &slot.acq;
    m_recording = &slot.acq.Recording();
    m_comm = &slot.acq.Link();
}

CInstrumentSlot* CLoggerDlg::SlotById(int id) {
    for (const auto& s : m_instruments)
        if (s->id == id) return s.get();
    return nullptr;
}

std::size_t CLoggerDlg::ShownIndex() const {
    for (std::size_t i = 0; i < m_instruments.size(); ++i)
        if (m_instruments[i].get() == m_pShown) return i;
    return 0;
}

std::string CLoggerDlg::DisplayName(const CInstrumentSlot& slot) const {
    if (!slot.name.empty()) return slot.name;
    for (std::size_t i = 0; i < m_instruments.size(); ++i)
        if (m_instruments[i].get() == &slot) return "Instrument " + std::to_string(i + 1);
    return "Instrument";
}

void CLoggerDlg::SetWindowText(const std::string& text) {
    m_szCaption = text;
    if (Shown()) CDialog::SetWindowText(text);
}

int CLoggerDlg::MessageBox(const std::string& text, const std::string& caption, plat::UINT type) {
    if (m_instruments.size() < 2) return CDialog::MessageBox(text, caption, type);
    return CDialog::MessageBox(DisplayName(*m_pCur) + ": " + text, caption, type);
}

plat::UINT CLoggerDlg::QueryTimerOf(int slotId) {
    return slotId == 0 ? TIMER_QUERY : kInstrumentTimerBase + 2 * plat::UINT(slotId);
}

plat::UINT CLoggerDlg::ReconnectTimerOf(int slotId) {
    return slotId == 0 ? TIMER_RECONNECT : kInstrumentTimerBase + 2 * plat::UINT(slotId) + 1;
}

plat::UINT CLoggerDlg::QueryTimer() const { return QueryTimerOf(m_pCur->id); }

plat::UINT CLoggerDlg::ReconnectTimer() const { return ReconnectTimerOf(m_pCur->id); }

bool CLoggerDlg::OnInstrumentTimer(plat::UINT id) {
    int slotId = 0;
    bool query = false;
    if (id == TIMER_QUERY || id == TIMER_RECONNECT) {
        query = id == TIMER_QUERY;
    } else if (id >= kInstrumentTimerBase + 2) {
        slotId = int((id - kInstrumentTimerBase) / 2);
        query = (id - kInstrumentTimerBase) % 2 == 0;
    } else {
        return false;
    }
    CInstrumentSlot* slot = SlotById(slotId);
    if (!slot) {
        KillTimer(id);  // of an instrument removed meanwhile
        return true;
    }
    CurrentInstrument current(*this, *slot);
    if (query)
        OnQueryTimer();
    else
        TryPortReturn(false);
    return true;
}

void CLoggerDlg::SetUpInstrument(CInstrumentSlot& slot) {
    CSerialLink& link = slot.acq.Link();
    link.SetNotifyWindow(GetSafeHwnd());
    link.SetNotifyTag(slot.id);
    // The screen shows at most a frame at a time: the lines of 10 ms come in
    // one notification, so a fast instrument costs a wake-up per batch, not per line.
    link.SetNotifyDelay(kReceiveGatherMs);
    // Each command sent to the shown instrument lights the Tx lamp.
    slot.acq.SetCommandWatcher([this, &slot](bool sent) {
        if (!sent)
            plat::Trace("instrument", DisplayName(slot) + ": cannot send: " + slot.acq.Link().LastErrorText());
        else if (&slot == m_pShown)
            SetTxLamp(LAMP_ON);
    });
}

// The top row's choices are the shown instrument's settings.
void CLoggerDlg::KeepShownSettings() {
    CInstrumentSlot& s = *m_pShown;
    s.portText = GetDlgItemText(res::IDC_PORT_LIST);
    s.baudItem = ComboGetCurSel(res::IDC_BAUD_LIST);
    const int device = ComboGetCurSel(res::IDC_DEVICE_LIST);
    s.device = device >= 0 ? ComboGetLBText(res::IDC_DEVICE_LIST, device) : std::string();
}

void CLoggerDlg::ShowInstrumentSettings() {
    const CInstrumentSlot& s = *m_pShown;
    int item = -1;
    for (int i = 0; i < ComboGetCount(res::IDC_PORT_LIST); ++i)
        if (ComboGetLBText(res::IDC_PORT_LIST, i) == s.portText) item = i;
    if (item >= 0) {
        ComboSetCurSel(res::IDC_PORT_LIST, item);
    } else {
        ComboSetCurSel(res::IDC_PORT_LIST, -1);
        SetDlgItemText(res::IDC_PORT_LIST, s.portText);
    }
    if (s.baudItem >= 0) ComboSetCurSel(res::IDC_BAUD_LIST, s.baudItem);
    for (int i = 0; i < ComboGetCount(res::IDC_DEVICE_LIST); ++i)
        if (ComboGetLBText(res::IDC_DEVICE_LIST, i) == s.device) ComboSetCurSel(res::IDC_DEVICE_LIST, i);
}

void CLoggerDlg::SelectInstrument(std::size_t index) {
    // Not while another instrument's event is being handled (its message
    // box's loop may run this): the handler would go on with the wrong one.
    if (index >= m_instruments.size() || !Shown()) return;
    CInstrumentSlot& next = *m_instruments[index];
    if (&next == m_pShown || !next.store) return;
    KeepShownSettings();
    // Demo readings are the chart's own: they stop with the instrument they were shown for.
    StopDemo();
    m_pShown->store = m_chart.SwapStore(std::move(next.store));
    MakeCurrent(next);
    m_pShown = &next;
    ShowShownInstrument();
}

// Everything the window shows of an instrument, shown again for the one now shown.
void CLoggerDlg::ShowShownInstrument() {
    ShowInstrumentSettings();
    const bool recording = IsRecording();
    EnableLists(!recording);
    SetDlgItemText(res::IDC_CONNECT, res::LoadString(recording ? res::IDS_DISCONNECT : res::IDS_CONNECT));
    EnableDlgItem(res::IDC_DEMO, !recording);
    CDialog::SetWindowText(m_szCaption);
    ShowPortStatus(m_szPortStatus);
    m_szRecordsTip = "\n";  // whatever it is, it is set again
    RefreshRecordsTip();
    CheckMenuItem(res::ID_OPTIONS_RECONNECT, m_bReconnect);
    SetDlgItemText(res::IDC_MQTT_STATE, m_szPublishState);
    SetDlgItemToolTip(res::IDC_MQTT_STATE, m_szPublishTip);
    SetTxLamp(LAMP_OFF);
    SetRxLamp(LAMP_OFF);
    m_shownReading.reset();
    m_shownExtremes.reset();
    SetDlgItemText(m_wndRecords, std::to_string(static_cast<std::int32_t>(m_recording->RecordCount())));
    SetDlgItemText(m_wndCurrent, "-");
    if (m_pShown->lastReading && m_chart.Store().Count() > 0) {
        m_shownReading = *m_pShown->lastReading;
        SetDlgItemText(m_wndCurrent, FormatReading(*m_pShown->lastReading));
    }
    ShowExtremes(CPlotCtrl::kNoMax, CPlotCtrl::kNoMin);
    m_yAxisStamp.valid = m_xAxisStamp.valid = false;
    UpdateYAxisLabels();
    UpdateXAxisLabels();
    RefreshInstrumentStrip();
    RefreshConnectTip();
    if (m_statsDlg && m_statsDlg->HasWindow()) m_statsDlg->Refresh(true);
    WakeViewTimers();
}

void CLoggerDlg::OnAddInstrument() {
    if (!Shown()) return;
    if (m_instruments.size() >= kMaxInstruments) {
        MessageBox(res::text::TooManyInstruments(kMaxInstruments), res::text::kWarning, plat::MB_OK);
        return;
    }
    int id = 1;
    while (SlotById(id)) ++id;
    auto slot = std::make_unique<CInstrumentSlot>(id);
    slot->store = std::make_unique<CPlotStore>();
    if (!slot->store->HasStorage()) {
        MessageBox(res::text::kNoRoomForInstrument, res::text::kWrong, plat::MB_OK);
        return;
    }
    KeepShownSettings();
    // A new instrument starts from the shown one's baud rate and Device, with no port chosen.
    slot->baudItem = m_pShown->baudItem;
    slot->device = m_pShown->device;
    slot->parked.caption = res::LoadString(res::IDS_CAPTION);
    slot->parked.portStatus = portstatus::Idle();
    slot->parked.reconnect = m_bReconnect;
    slot->parked.autoPort = "";
    SetUpInstrument(*slot);
    m_instruments.push_back(std::move(slot));
    LayOutInstrumentStrip();
    SelectInstrument(m_instruments.size() - 1);
    ShowStatsInstruments();
    SaveInstruments();
}

void CLoggerDlg::OnRemoveInstrument() {
    if (!Shown()) return;
    if (m_instruments.size() < 2) {
        MessageBox(res::text::kLastInstrumentStays, res::text::kPrompt, plat::MB_OK);
        return;
    }
    if (IsRecording()) {
        const std::string file = m_recording->IsFileOpen() ? m_recording->FilePath() : std::string();
        if (MessageBox(res::text::RemoveRecordingInstrument(file), res::text::kPrompt,
                       plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2) != plat::IDOK)
            return;
        // The question's loop may have ended the recording, or shown another.
        if (!Shown()) return;
        if (IsRecording()) Disconnect();
    }
    CInstrumentSlot* gone = m_pShown;
    const std::size_t index = ShownIndex();
    SelectInstrument(index > 0 ? index - 1 : 1);
    if (m_pShown == gone) return;
    KillTimer(QueryTimerOf(gone->id));
    KillTimer(ReconnectTimerOf(gone->id));
    gone->acq.StopWaiting();
    if (gone->acq.Link().IsOpen()) gone->acq.ClosePort();
    const bool firstGone = gone == m_instruments.front().get();
    StripInstrumentRemoved(*gone);
    std::erase_if(m_instruments, [gone](const auto& s) { return s.get() == gone; });
    // The new first instrument's publishing settings become the window's.
    if (firstGone && m_instruments.front()->mqtt) {
        SaveMqttOptions(*m_instruments.front()->mqtt);
        m_instruments.front()->mqtt.reset();
    }
    UpdateBenchSession();
    LayOutInstrumentStrip();
    RefreshInstrumentStrip();
    ShowStatsInstruments();
    SaveInstruments();
}

void CLoggerDlg::OnConnectAll() {
    if (!Shown()) return;
    KeepShownSettings();
    ForEachInstrument([this] {
        if (!IsRecording() && !m_pCur->portText.empty()) ConnectCurrent();
    });
    UpdateBenchSession();
    RefreshInstrumentStrip();
}

void CLoggerDlg::OnDisconnectAll() {
    if (!Shown()) return;
    std::vector<std::string> saved;
    m_pSavedPaths = &saved;
    ForEachInstrument([this] {
        if (IsRecording()) Disconnect();
    });
    m_pSavedPaths = nullptr;
    UpdateBenchSession();
    TellSavedFiles(saved);
    RefreshInstrumentStrip();
}

void CLoggerDlg::ForEachInstrument(const std::function<void()>& each) {
    // A list of their own: a message's loop inside `each` may remove one.
    std::vector<CInstrumentSlot*> slots;
    for (const auto& s : m_instruments) slots.push_back(s.get());
    for (CInstrumentSlot* s : slots) {
        if (!SlotById(s->id)) continue;  // removed while a message was up
        CurrentInstrument current(*this, *s);
        each();
    }
}

void CLoggerDlg::TellSavedFiles(const std::vector<std::string>& saved) {
    // One message for the files kept, not one for each instrument.
    if (saved.size() == 1) CDialog::MessageBox(res::text::SavedTo(saved.front()), res::text::kPrompt, plat::MB_OK);
    if (saved.size() > 1) CDialog::MessageBox(res::text::SavedToFiles(saved), res::text::kPrompt, plat::MB_OK);
}

std::string CLoggerDlg::RecordingName() const {
    if (m_instruments.size() < 2) return m_pCur->name;
    for (std::size_t i = 0; i < m_instruments.size(); ++i)
        if (m_instruments[i].get() == m_pCur) return FileNameFor(m_pCur->name, i);
    return m_pCur->name;
}

const CInstrumentSlot* CLoggerDlg::PortHolder(const PortId& port) const {
    for (const auto& s : m_instruments) {
        if (s.get() == m_pCur) continue;
        const CSerialLink& link = s->acq.Link();
        const bool holds = (link.IsOpen() && link.Port().Name() == port.Name()) ||
                           (s->acq.WaitingForPort() && s->acq.PortReturn().Port().Name() == port.Name());
        // Instruments at addresses of their own behind a shared GPIB adapter share its port.
        if (holds && !(link.SharesGpibAdapter() && m_pCur->gpib && s->gpib && *m_pCur->gpib != *s->gpib)) return s.get();
    }
    return nullptr;
}

void CLoggerDlg::RefreshConnectTip() {
    // An instrument of a bench with no port chosen cannot be connected: the button says why.
    const bool none = !IsRecording() && m_instruments.size() > 1 && GetDlgItemText(res::IDC_PORT_LIST).empty();
    if (none == m_bConnectTipShown) return;
    m_bConnectTipShown = none;
    SetDlgItemToolTip(res::IDC_CONNECT, none ? res::text::kChoosePortFirst : "");
}

// ---- Settings -------------------------------------------------------------

void CLoggerDlg::SaveInstruments() {
    if (Shown()) KeepShownSettings();
    plat::WriteProfileString(kInstrumentsSection, "Count", std::to_string(m_instruments.size()));
    plat::WriteProfileString(kInstrumentsSection, "Shown", std::to_string(ShownIndex()));
    for (std::size_t i = 0; i < m_instruments.size(); ++i) {
        const CInstrumentSlot& s = *m_instruments[i];
        const bool reconnect = &s == m_pCur ? m_bReconnect : s.parked.reconnect;
        const std::string section = Section(i);
        plat::WriteProfileString(section, "Name", s.name);
        plat::WriteProfileString(section, "Port", s.portText);
        plat::WriteProfileString(section, "Baud", std::to_string(s.baudItem));
        plat::WriteProfileString(section, "Device", s.device);
        plat::WriteProfileString(section, "Reconnect", reconnect ? "1" : "0");
        plat::WriteProfileString(section, "Gpib", s.gpib ? std::to_string(*s.gpib) : std::string());
        if (i > 0 && s.mqtt) SaveMqttOptions(*s.mqtt, section);
        // The first instrument's options are also where a single-instrument window keeps them.
        if (i == 0) {
            plat::WriteProfileInt(kOptionsSection, kReconnectEntry, reconnect ? 1 : 0);
            SaveGpibAddress(s.gpib);
            // A first instrument that had options of its own (the first was removed) keeps them.
            if (s.mqtt) SaveMqttOptions(*s.mqtt);
        }
    }
}

void CLoggerDlg::LoadInstruments() {
    m_pShown->gpib = LoadGpibAddress();
    const int count = std::clamp(plat::GetProfileInt(kInstrumentsSection, "Count", 1), 1, int(kMaxInstruments));
    if (count < 2) return;  // one instrument: the window as it always was
    // The first instrument keeps the port the window chose at start; it takes its name.
    m_pShown->name = plat::GetProfileString(Section(0), "Name");
    for (int i = 1; i < count; ++i) {
        const std::string section = Section(std::size_t(i));
        auto slot = std::make_unique<CInstrumentSlot>(i);
        slot->store = std::make_unique<CPlotStore>();
        if (!slot->store->HasStorage()) break;
        slot->name = plat::GetProfileString(section, "Name");
        if (slot->name.size() > 64) slot->name.resize(64);
        slot->portText = plat::GetProfileString(section, "Port");
        slot->baudItem = std::clamp(plat::GetProfileInt(section, "Baud", 3), 0, ComboGetCount(res::IDC_BAUD_LIST) - 1);
        slot->device = plat::GetProfileString(section, "Device");
        std::optional<unsigned> gpib;
        std::string error;
        if (ParseGpibAddressText(plat::GetProfileString(section, "Gpib"), gpib, error)) slot->gpib = gpib;
        slot->parked.reconnect = plat::GetProfileInt(section, "Reconnect", 0) != 0;
        if (!plat::GetProfileString(section, "MqttBroker").empty()) slot->mqtt = LoadMqttOptions(section);
        slot->parked.caption = res::LoadString(res::IDS_CAPTION);
        slot->parked.portStatus = portstatus::Idle();
        // Its port as it was chosen: typed in, so the list's refill keeps it.
        slot->parked.chosenPort = plat::ParseComName(slot->portText);
        slot->parked.chosenNetwork = IsTcpPortText(slot->portText) ? slot->portText : std::string();
        SetUpInstrument(*slot);
        m_instruments.push_back(std::move(slot));
    }
    LayOutInstrumentStrip();
    const int shown = plat::GetProfileInt(kInstrumentsSection, "Shown", 0);
    if (shown > 0 && shown < int(m_instruments.size())) SelectInstrument(std::size_t(shown));
    RefreshInstrumentStrip();
}

// ---- The strip --------------------------------------------------------------

std::vector<CInstrumentStrip::Cell> CLoggerDlg::StripCells() const {
    std::vector<CInstrumentStrip::Cell> cells;
    for (const auto& p : m_instruments) {
        const CInstrumentSlot& s = *p;
        const CAcquisition& a = s.acq;
        CInstrumentStrip::Cell c;
        c.name = DisplayName(s);
        c.shown = &s == m_pShown;
        c.port = a.Link().IsOpen() ? a.Link().Port().Name()
                 : (&s == m_pShown ? GetDlgItemText(res::IDC_PORT_LIST) : s.portText);
        c.records = std::to_string(a.Recording().RecordCount());
        c.current = s.lastReading ? FormatReading(*s.lastReading) : "-";
        c.publishing = a.Publisher() != nullptr;
        if (a.WaitingForPort()) {
            c.state = CInstrumentStrip::State::Waiting;
            c.stateText = "waiting for its port";
        } else if (a.Link().IsOpen()) {
            const bool unanswered = a.Talk().Queried() && a.Talk().UnansweredRun() > 0;
            const bool failed = !a.Recording().IsFileOpen();
            c.state = failed       ? CInstrumentStrip::State::Failed
                      : unanswered ? CInstrumentStrip::State::Unanswered
                                   : CInstrumentStrip::State::Recording;
            c.stateText = failed ? "recording, but no record file is written"
                          : unanswered ? "recording; queries unanswered"
                                       : "recording to " + a.Recording().FilePath();
        } else {
            c.stateText = s.portText.empty() && &s != m_pShown ? "no port chosen" : "not connected";
        }
        if (c.publishing) c.stateText += "; publishing";
        cells.push_back(std::move(c));
    }
    return cells;
}

void CLoggerDlg::RefreshInstrumentStrip() {
    m_bStripDirty = false;
    if (m_instruments.size() < 2 || !HasWindow()) return;
    m_strip.SetCells(StripCells());
    const auto& cells = m_strip.Cells();
    std::string tip;
    for (const auto& c : cells) tip += (tip.empty() ? "" : "\n") + c.name + ": " + c.stateText;
    SetDlgItemToolTip(res::IDC_INSTRUMENTS, tip);
}

void CLoggerDlg::LayOutInstrumentStrip() {
    if (!HasWindow()) return;
    const plat::DialogUnits units = GetDialogUnits();
    const int rows = m_instruments.size() < 2 ? 0 : CInstrumentStrip::Rows(m_instruments.size());
    const int lineHeight = units.Y(8);
    const int cellHeight = 2 * lineHeight + 8;
    const int height = rows * cellHeight;
    const plat::RECT plot = GetDlgItemClientPos(m_wndPlot);
    const int top = plot.top - m_nStripHeight;  // where the chart's top was without a strip
    const int stripTop = top - units.Y(6) + 2;
    if (height != m_nStripHeight) {
        MoveDlgItem(m_wndPlot, plot.left, top + height, plot.right - plot.left,
                    std::max(1, int(plot.bottom - top - height)), true);
        m_nStripHeight = height;
        m_chart.PreSubclassWindow();
        m_yAxisStamp.valid = m_xAxisStamp.valid = false;
        RememberYLabelPlaces();
        KeepYLabelsOnThePlot();
        UpdateYAxisLabels();
        UpdateXAxisLabels();
        PlaceStripView();
    }
    const int right = GetDlgItemClientPos(res::IDC_CURRENT).left - units.X(6);
    const int left = units.X(7);
    MoveDlgItem(res::IDC_INSTRUMENTS, left, stripTop, std::max(1, right - left), std::max(1, height), true);
    m_strip.SetSize(right - left, cellHeight);
    ShowDlgItem(res::IDC_INSTRUMENTS, rows > 0);
    Invalidate();
}

void CLoggerDlg::OnRenameInstrument() {
    if (!Shown()) return;
    CNameDlg dlg(m_pShown->name);
    if (dlg.DoModal(this) != plat::IDOK || !Shown()) return;
    // Two instruments by one name would write files and topics of one name.
    for (const auto& s : m_instruments)
        if (s.get() != m_pShown && !dlg.Name().empty() && s->name == dlg.Name()) {
            MessageBox(res::text::NameTaken(dlg.Name()), res::text::kWarning, plat::MB_OK);
            return;
        }
    // A recording goes on under the name it started with; the next takes the new one.
    m_pShown->name = dlg.Name();
    RefreshInstrumentStrip();
    ShowStatsInstruments();
    SaveInstruments();
}
