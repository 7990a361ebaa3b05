// When to send the next query: exactly one query is in flight at a time.
// The queries keep to a grid of ticks, one interval apart from the first; the
// next query goes at the first tick after the answer, or after the timeout
// when none comes (then the query counts as unanswered). Time is an input:
// the owner says what happened and when, and asks what is due.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

class CQuerySchedule {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = Clock::duration;

    CQuerySchedule(Duration interval, Duration timeout);

    // The set-up is sent: the first query is due at `now`, and the ticks
    // count from it. Starting again forgets a query in flight.
    void Start(TimePoint now);
    // No more queries; a query in flight is neither answered nor counted.
    void Stop();
    bool Running() const { return m_running; }

    // A complete line arrived: it answers the query in flight, if any.
    void LineArrived(TimePoint now);

    struct Step {
        bool timedOut = false;    // the query in flight was given up and counted
        bool runStarted = false;  // ... and it is the first unanswered one since an answer
        bool send = false;        // send the query now (it is in flight from here)
    };
    // What is due at `now`. Never sends while a query is in flight.
    Step Poll(TimePoint now);
    // When Poll next has something to do; none while stopped.
    std::optional<TimePoint> NextDue() const;

    bool InFlight() const { return m_inFlight; }
    std::uint64_t Sent() const { return m_sent; }
    std::uint64_t Answered() const { return m_answered; }
    std::uint64_t Unanswered() const { return m_unanswered; }
    // Unanswered queries since the last answer.
    std::uint64_t UnansweredRun() const { return m_run; }

private:
    // The tick of the next query after an event at `at` that ended the query
    // of tick m_tick: the first tick at or after it, later than m_tick. A
    // send made late (a busy loop) does not push the grid: the event is taken
    // back by that lateness.
    TimePoint NextTick(TimePoint at) const;
    // The tick `now` falls in (the grid's, at or before it).
    TimePoint TickAtOrBefore(TimePoint now) const;

    Duration m_interval;
    Duration m_timeout;
    bool m_running = false;
    TimePoint m_origin{};                  // the first tick
    std::optional<TimePoint> m_nextSend;   // due time of the next query
    bool m_inFlight = false;
    TimePoint m_tick{};                    // the tick of the query in flight (or last sent)
    TimePoint m_sentAt{};                  // when it was actually sent
    std::uint64_t m_sent = 0;
    std::uint64_t m_answered = 0;
    std::uint64_t m_unanswered = 0;
    std::uint64_t m_run = 0;
};
