#include "instruments/InstrumentTalk.h"

#include <cmath>

#include "platform/Trace.h"

namespace {
CQuerySchedule::Duration Seconds(double s) {
    return std::chrono::duration_cast<CQuerySchedule::Duration>(std::chrono::duration<double>(s));
}
}  // namespace

CInstrumentTalk::CInstrumentTalk() : m_schedule(Seconds(1), Seconds(1)) {}

void CInstrumentTalk::SetProfile(const InstrumentProfile& profile) {
    m_profile = profile;
    m_schedule = CQuerySchedule(Seconds(profile.intervalS), Seconds(profile.timeoutS));
    m_commandsSent = 0;
}

bool CInstrumentTalk::SendCommand(const std::string& command, bool query, const Sender& send) {
    // Checked again at the last moment: nothing but printable ASCII goes out.
    if (CommandTextProblem(command)) return false;
    m_bytes = command;
    m_bytes += CommandEolBytes(m_profile.eol);
    ++m_commandsSent;
    const bool ok = send && send(m_bytes, query);
    if (plat::TraceOn()) plat::Trace("instrument", (ok ? "sent " : "could not send ") + command);
    return ok;
}

bool CInstrumentTalk::PortOpened(TimePoint now, const Sender& send) {
    if (m_profile.TalkOnly() || !m_profile.error.empty()) return true;
    bool ok = true;
    for (const std::string& command : m_profile.setup) ok = SendCommand(command, false, send) && ok;
    if (m_profile.Queried()) {
        m_schedule.Start(now);
        ok = !Tick(now, send).sendFailed && ok;
    }
    return ok;
}

void CInstrumentTalk::Stop() { m_schedule.Stop(); }

CInstrumentTalk::Events CInstrumentTalk::LinesArrived(TimePoint now, std::size_t lines, const Sender& send) {
    const std::uint64_t late = m_schedule.Late();
    m_schedule.LineArrived(now, lines);
    if (m_schedule.Late() > late && plat::TraceOn())
        plat::Trace("instrument", std::to_string(m_schedule.Late() - late) + " late line(s) after " + m_profile.query +
                                      " was given up; the next query waits until the line is quiet");
    return Tick(now, send);
}

CInstrumentTalk::Events CInstrumentTalk::Tick(TimePoint now, const Sender& send) {
    Events events;
    const CQuerySchedule::Step step = m_schedule.Poll(now);
    if (step.timedOut && plat::TraceOn())
        plat::Trace("instrument", "no answer to " + m_profile.query + "; " + std::to_string(Unanswered()) +
                                      " unanswered; asking every " +
                                      SecondsText(BackoffS()) + " s while none comes");
    events.unansweredRunStarted = step.runStarted;
    if (step.send) {
        m_queryBehind = false;
        m_startTaken = false;
        events.sendFailed = !SendCommand(m_profile.query, true, send);
    }
    return events;
}

CInstrumentTalk::Events CInstrumentTalk::QueryStarted(TimePoint at, bool waiting) {
    Events events;
    if (m_startTaken || !m_schedule.InFlight()) return events;
    const auto lateness = m_schedule.Started(at);
    const auto interval = m_schedule.Interval();
    const bool behind = interval > CQuerySchedule::Duration::zero() && lateness >= interval;
    if (behind && !m_queryBehind) {
        m_queryBehind = true;
        ++m_behind;
        m_lastLatenessS = std::chrono::duration<double>(lateness).count();
        events.fellBehind = m_behind == 1;
    }
    if (!waiting) m_startTaken = true;
    return events;
}

int CInstrumentTalk::MsUntilDue(TimePoint now) const {
    const auto due = m_schedule.NextDue();
    if (!due) return -1;
    if (*due <= now) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

double CInstrumentTalk::BackoffS() const {
    return std::chrono::duration<double>(m_schedule.Backoff()).count();
}
