// A periodic job (a timer's tick) that may also run in a wake the thread has
// anyway, such as a reading's notification. Every wake from rest costs more
// than the job's work, so a job whose period is mostly over runs in that
// wake, and its timer is put off to one and a half periods after the job's
// last run. A wake that comes too soon puts the timer off the same way
// without running the job, so readings and a timer at the same pace never
// keep taking turns waking the thread (the timer just before each reading,
// or halfway between them): the job runs at most one and a half periods
// apart, and from the next reading on in the readings' wakes.
//
// The owner keeps the timer: Shared() says whether to run the job now and
// when to arm the timer; Ticked() is told of every tick of the timer itself
// and says when the timer must get its own period back.
#pragma once
#include <chrono>
#include <optional>

class CTickShare {
public:
    using Clock = std::chrono::steady_clock;

    explicit CTickShare(unsigned periodMs) : m_period(periodMs) {}

    struct Share {
        bool run = false;                  // run the job now
        std::optional<unsigned> timerMs;   // restart the timer with this interval
    };

    // A wake that is not the job's own. The job runs when it never ran or
    // three fifths of its period have passed since it last ran.
    Share Shared(Clock::time_point now) {
        const auto putOff = std::chrono::milliseconds(m_period + m_period / 2);
        if (!m_last || now - *m_last >= std::chrono::milliseconds(m_period * 3 / 5)) {
            m_last = now;
            m_bPutOff = true;
            return {true, static_cast<unsigned>(putOff.count())};
        }
        if (m_bPutOff) return {};
        m_bPutOff = true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_last + putOff - now);
        return {false, static_cast<unsigned>(left.count())};
    }

    // A tick of the job's own timer (the job runs). True when the timer was
    // put off and must be set back to its period.
    bool Ticked(Clock::time_point now) {
        m_last = now;
        const bool putOff = m_bPutOff;
        m_bPutOff = false;
        return putOff;
    }

    // The timer was started afresh at its own period (a wake after a rest).
    void Restarted() { m_bPutOff = false; }

private:
    unsigned m_period;
    std::optional<Clock::time_point> m_last;
    bool m_bPutOff = false;
};
