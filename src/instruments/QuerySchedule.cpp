#include "instruments/QuerySchedule.h"

#include <algorithm>

CQuerySchedule::CQuerySchedule(Duration interval, Duration timeout)
    : m_interval(std::max(interval, Duration::zero())), m_timeout(std::max(timeout, Duration(1))) {}

void CQuerySchedule::Start(TimePoint now) {
    m_running = true;
    m_origin = now;
    m_nextSend = now;
    m_inFlight = false;
    m_lastTimedOut = false;
    m_run = 0;
    m_misses = 0;
    m_owed = 0;
}

void CQuerySchedule::Stop() {
    m_running = false;
    m_nextSend.reset();
    m_inFlight = false;
}

CQuerySchedule::TimePoint CQuerySchedule::TickAtOrBefore(TimePoint now) const {
    if (m_interval == Duration::zero() || now <= m_origin) return std::max(now, m_origin);
    return m_origin + ((now - m_origin) / m_interval) * m_interval;
}

CQuerySchedule::TimePoint CQuerySchedule::TickAtOrAfter(TimePoint at) const {
    if (m_interval == Duration::zero()) return std::max(at, m_tick);
    if (at <= m_tick) at = m_tick + Duration(1);
    const auto k = (at - m_origin + m_interval - Duration(1)) / m_interval;  // rounded up
    return m_origin + k * m_interval;
}

CQuerySchedule::TimePoint CQuerySchedule::NextTick(TimePoint at) const {
    const Duration lateness = m_sentAt - m_tick;
    return TickAtOrAfter(at - lateness);
}

CQuerySchedule::Duration CQuerySchedule::Spacing(std::uint64_t misses) const {
    const Duration base = std::max(m_interval, m_timeout);
    const Duration cap = std::max(base, std::chrono::duration_cast<Duration>(kMaxBackoff));
    Duration spacing = base;
    for (std::uint64_t i = 0; i < misses && spacing < cap; ++i) spacing = std::min(spacing * 2, cap);
    // The line stays quiet for another timeout after one, whatever the cap.
    return misses > 0 ? std::max(spacing, 2 * m_timeout) : spacing;
}

void CQuerySchedule::LineArrived(TimePoint now, std::size_t lines) {
    if (!m_running || lines == 0) return;
    if (m_inFlight) {
        // The first line answers (which of the queries sent, the line cannot say).
        m_inFlight = false;
        m_lastTimedOut = false;
        ++m_answered;
        m_run = 0;
        m_misses = 0;
        m_nextSend = NextTick(now);
        --lines;
    }
    if (lines == 0) return;
    // With none in flight: an instrument that kept the queries given up
    // answers each of them, one line apiece, in a burst that may follow an
    // answer in time. The instrument is there again; the next query waits
    // until such lines have stopped coming. Lines past those owed are the
    // rest of an answer, and change nothing after one that came in time.
    const std::uint64_t late = std::min<std::uint64_t>(lines, m_owed);
    m_owed -= late;
    m_late += late;
    if (late == 0 && !m_lastTimedOut) return;
    m_misses = 0;
    m_nextSend = TickAtOrAfter(now + m_timeout);
}

CQuerySchedule::Step CQuerySchedule::Poll(TimePoint now) {
    Step step;
    if (!m_running) return step;
    if (m_inFlight && now >= m_sentAt + m_timeout) {
        m_inFlight = false;
        m_lastTimedOut = true;
        ++m_unanswered;
        ++m_owed;
        ++m_misses;
        step.timedOut = true;
        step.runStarted = ++m_run == 1;
        // Spaced by the back-off: at least twice the timeout from the send,
        // so the line has been quiet for another timeout after this one.
        m_nextSend = NextTick(m_sentAt + Spacing(m_misses));
    }
    if (!m_inFlight && m_nextSend && now >= *m_nextSend) {
        // A send that comes more than a tick late belongs to the tick it is in.
        m_tick = std::max(*m_nextSend, TickAtOrBefore(now));
        m_sentAt = now;
        m_inFlight = true;
        m_nextSend.reset();
        ++m_sent;
        step.send = true;
    }
    return step;
}

CQuerySchedule::Duration CQuerySchedule::Started(TimePoint at) {
    if (!m_running || !m_inFlight) return Duration::zero();
    // The wait counts as a late send: the grid of ticks is not pushed by it.
    if (at > m_sentAt) m_sentAt = at;
    return m_sentAt - m_tick;
}

std::optional<CQuerySchedule::TimePoint> CQuerySchedule::NextDue() const {
    if (!m_running) return std::nullopt;
    if (m_inFlight) return m_sentAt + m_timeout;
    return m_nextSend;
}
