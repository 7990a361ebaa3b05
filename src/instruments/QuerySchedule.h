// When to send the next query: exactly one query is in flight at a time.
// The queries keep to a grid of ticks, one interval apart from the first; the
// next query goes at the first tick after the answer, or after the timeout
// when none comes (then the query counts as unanswered). Time is an input:
// the owner says what happened and when, and asks what is due.
//
// An instrument that stops answering (paused, in local mode, switched off)
// keeps the queries it is sent and may answer them all at once later, so
// while no answer comes the queries are spaced further apart: the interval
// (or the timeout, when that is longer) doubled for each unanswered query in
// a row, up to a minute (an interval that is longer stays as it is). And a
// query never follows a timeout before the line has been quiet for another
// timeout's length (the spacing is never less than twice the timeout, the
// minute notwithstanding). A line that comes while no query waits is a late
// answer to one given up (even right after an answer in time: the instrument
// answers what it kept in turn); it is counted as late (its reading is
// recorded at its own arrival like any), it shows the instrument is there
// again, and the next query waits until such lines have stopped.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

class CQuerySchedule {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = Clock::duration;

    // The longest spacing the back-off reaches (an interval or a timeout
    // that is longer stays as it is).
    static constexpr Duration kMaxBackoff = std::chrono::seconds(60);

    CQuerySchedule(Duration interval, Duration timeout);

    // The set-up is sent: the first query is due at `now`, and the ticks
    // count from it. Starting again forgets a query in flight and the back-off.
    void Start(TimePoint now);
    // No more queries; a query in flight is neither answered nor counted.
    void Stop();
    bool Running() const { return m_running; }

    // `lines` complete lines arrived at `now`: the first answers the query
    // in flight, if any; the others are late answers while queries given up
    // have had none.
    void LineArrived(TimePoint now, std::size_t lines = 1);

    struct Step {
        bool timedOut = false;    // the query in flight was given up and counted
        bool runStarted = false;  // ... and it is the first unanswered one since an answer
        bool send = false;        // send the query now (it is in flight from here)
    };
    // What is due at `now`. Never sends while a query is in flight.
    Step Poll(TimePoint now);
    // When Poll next has something to do; none while stopped.
    std::optional<TimePoint> NextDue() const;

    // The query in flight reached the instrument only at `at`: it waited
    // for an adapter that other instruments share, and its timeout runs
    // from then (an earlier `at` changes nothing). Returns how late after
    // its tick it went out; zero with none in flight.
    Duration Started(TimePoint at);

    bool InFlight() const { return m_inFlight; }
    Duration Interval() const { return m_interval; }
    std::uint64_t Sent() const { return m_sent; }
    std::uint64_t Answered() const { return m_answered; }
    std::uint64_t Unanswered() const { return m_unanswered; }
    // Unanswered queries since the last answer in time.
    std::uint64_t UnansweredRun() const { return m_run; }
    // Lines that came after their query was given up: a line with no query
    // in flight, one for each query given up at most. Never more than Unanswered().
    std::uint64_t Late() const { return m_late; }
    // The spacing of the queries while the back-off holds (unanswered
    // queries in a row, and no late line since); zero otherwise.
    Duration Backoff() const { return m_misses > 0 ? Spacing(m_misses) : Duration::zero(); }

private:
    // The tick of the next query after an event at `at` that ended the query
    // of tick m_tick: the first tick at or after it, later than m_tick. A
    // send made late (a busy loop) does not push the grid: the event is taken
    // back by that lateness.
    TimePoint NextTick(TimePoint at) const;
    // The first tick at or after `at` (later than m_tick), on the clock itself.
    TimePoint TickAtOrAfter(TimePoint at) const;
    // The tick `now` falls in (the grid's, at or before it).
    TimePoint TickAtOrBefore(TimePoint now) const;
    // From one query to the next after `misses` unanswered ones in a row.
    Duration Spacing(std::uint64_t misses) const;

    Duration m_interval;
    Duration m_timeout;
    bool m_running = false;
    TimePoint m_origin{};                  // the first tick
    std::optional<TimePoint> m_nextSend;   // due time of the next query
    bool m_inFlight = false;
    bool m_lastTimedOut = false;           // the last query sent was given up
    TimePoint m_tick{};                    // the tick of the query in flight (or last sent)
    TimePoint m_sentAt{};                  // when it was actually sent
    std::uint64_t m_sent = 0;
    std::uint64_t m_answered = 0;
    std::uint64_t m_unanswered = 0;
    std::uint64_t m_run = 0;
    std::uint64_t m_misses = 0;            // unanswered in a row with no line since: the back-off
    std::uint64_t m_late = 0;
    std::uint64_t m_owed = 0;              // queries given up whose late answers have not come
};
