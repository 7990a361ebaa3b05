#include "instruments/QuerySchedule.h"

#include <algorithm>

CQuerySchedule::CQuerySchedule(Duration interval, Duration timeout)
    : m_interval(std::max(interval, Duration::zero())), m_timeout(std::max(timeout, Duration(1))) {}

void CQuerySchedule::Start(TimePoint now) {
    m_running = true;
    m_origin = now;
    m_nextSend = now;
    m_inFlight = false;
    m_run = 0;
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

CQuerySchedule::TimePoint CQuerySchedule::NextTick(TimePoint at) const {
    const Duration lateness = m_sentAt - m_tick;
    TimePoint base = at - lateness;
    if (m_interval == Duration::zero()) return std::max(base, m_tick);
    if (base <= m_tick) base = m_tick + Duration(1);
    const auto k = (base - m_origin + m_interval - Duration(1)) / m_interval;  // rounded up
    return m_origin + k * m_interval;
}

void CQuerySchedule::LineArrived(TimePoint now) {
    if (!m_running || !m_inFlight) return;
    m_inFlight = false;
    ++m_answered;
    m_run = 0;
    m_nextSend = NextTick(now);
}

CQuerySchedule::Step CQuerySchedule::Poll(TimePoint now) {
    Step step;
    if (!m_running) return step;
    if (m_inFlight && now >= m_sentAt + m_timeout) {
        m_inFlight = false;
        ++m_unanswered;
        step.timedOut = true;
        step.runStarted = ++m_run == 1;
        m_nextSend = NextTick(m_sentAt + m_timeout);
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

std::optional<CQuerySchedule::TimePoint> CQuerySchedule::NextDue() const {
    if (!m_running) return std::nullopt;
    if (m_inFlight) return m_sentAt + m_timeout;
    return m_nextSend;
}
