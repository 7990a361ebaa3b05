// Instruments that must be asked: the Device list's profiles, the set-up
// commands sent once the port is open, one query at a time on the query
// timer, and the count of unanswered queries (and of late answers, and the
// spacing of the queries while none comes) on the Records readout.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/LoggerDlg.h"
#include "platform/Clock.h"
#include "platform/Trace.h"
#include "res/Strings.h"

namespace {

// What the Device list's tooltip says of a profile.
std::string Describe(const InstrumentProfile& p) {
    if (!p.error.empty()) return "cannot be used: " + p.error;
    const std::string shortLines = p.shortReadings && *p.shortReadings != p.Queried()
                                       ? (*p.shortReadings ? "; lines of one or two characters are readings"
                                                           : "; lines of one or two characters are skipped")
                                       : "";
    if (p.TalkOnly()) return "talks on its own: nothing is sent to it" + shortLines;
    std::string text;
    for (const std::string& c : p.setup) text += (text.empty() ? "sends " : ", ") + c;
    if (p.Queried())
        text += (text.empty() ? "asks " : "; asks ") + p.query + " every " + SecondsText(p.intervalS) + " s (timeout " +
                SecondsText(p.timeoutS) + " s)";
    return text + shortLines;
}

}  // namespace

void CLoggerDlg::FillDeviceList() {
    m_profiles = LoadProfiles(UserProfilePath());
    if (!m_profiles.fileError.empty()) plat::Trace("instrument", m_profiles.fileError);
    ComboResetContent(res::IDC_DEVICE_LIST);
    for (const InstrumentProfile& p : m_profiles.profiles) {
        const int item = ComboAddString(res::IDC_DEVICE_LIST, p.name);
        ComboSetItemTip(res::IDC_DEVICE_LIST, item, Describe(p));
    }
    ComboSetCurSel(res::IDC_DEVICE_LIST, 0);
}

const InstrumentProfile* CLoggerDlg::SelectedProfile() const {
    // Another instrument's Device is the one kept with it.
    if (!Shown()) {
        for (const InstrumentProfile& p : m_profiles.profiles)
            if (p.name == m_pCur->device) return &p;
        return m_profiles.profiles.empty() ? nullptr : &m_profiles.profiles.front();
    }
    const int sel = ComboGetCurSel(res::IDC_DEVICE_LIST);
    if (sel < 0 || static_cast<std::size_t>(sel) >= m_profiles.profiles.size()) return nullptr;
    return &m_profiles.profiles[static_cast<std::size_t>(sel)];
}

void CLoggerDlg::OnPortOpened() {
    if (m_acq->Talk().Profile().TalkOnly()) return;  // not a byte for an instrument that talks on its own
    // The acquisition purges what the line held (it is from before our first
    // command), then sends the set-up and the first query.
    m_acq->PortOpened();
    ShowGpibStatus();
    ArmQueryTimer();
}

void CLoggerDlg::StopTalking() {
    m_acq->StopTalking();
    KillTimer(QueryTimer());
}

void CLoggerDlg::ArmQueryTimer() {
    const int ms = m_acq->TalkDueMs();
    if (ms < 0)
        KillTimer(QueryTimer());
    else
        SetTimer(QueryTimer(), static_cast<plat::UINT>(ms));
}

void CLoggerDlg::OnQueryTimer() {
    if (!m_comm->IsOpen()) {
        StopTalking();
        return;
    }
    // An answer that came just before its timeout is taken first, though
    // its notification may still be on its way.
    if (m_comm->InputQueueBytes() > 0) TakeWaitingBytes();
    TalkEvents(m_acq->TalkTick());
}

void CLoggerDlg::LinesTaken(const CAcquisition::Received& received) {
    if (received.batch.receive.shortLines > 0) {
        m_nShortLines += received.batch.receive.shortLines;
        RefreshRecordsTip();
    }
    if (!m_acq->Talk().Queried() || !m_comm->IsOpen()) return;
    TalkEvents(received.talk);
}

void CLoggerDlg::TalkEvents(const CInstrumentTalk::Events& events) {
    if (events.unansweredRunStarted) {
        const plat::SYSTEMTIME t = plat::GetLocalTime();
        char at[16];
        std::snprintf(at, sizeof at, "%02u:%02u:%02u", unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
        m_szUnansweredSince = at;
    } else if (m_acq->Talk().Unanswered() > 0 && m_acq->Talk().UnansweredRun() == 0) {
        m_szUnansweredSince.clear();
    }
    RefreshRecordsTip();
    // Said once when the instrument stops answering, not once per query.
    if (events.unansweredRunStarted && Shown()) ShowDlgItemToolTip(res::IDC_RECORDS);
    if (events.unansweredRunStarted) m_bStripDirty = true;
    ArmQueryTimer();
}

std::string CLoggerDlg::UnansweredText() const {
    const CInstrumentTalk& talk = m_acq->Talk();
    if (talk.Unanswered() == 0) return {};
    std::string text = res::text::QueriesUnanswered(talk.Unanswered()) + " (" + talk.Profile().query +
                       ", timeout " + SecondsText(talk.Profile().timeoutS) + " s)";
    if (!m_szUnansweredSince.empty()) text += "; no answer since " + m_szUnansweredSince;
    // Each on a line of its own: a tooltip does not wrap, and the window may be narrow.
    if (talk.BackoffS() > 0) text += "\n" + res::text::AskingLessOften(SecondsText(talk.BackoffS()));
    if (talk.Late() > 0) text += "\n" + res::text::LateAnswers(talk.Late());
    return text;
}
