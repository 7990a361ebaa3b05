// The query schedule, walked through time as an input: one query in flight,
// the ticks of the interval, the timeout and the count of unanswered queries,
// the back-off while none are answered, and late answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "instruments/QuerySchedule.h"

namespace {

using namespace std::chrono_literals;
using TP = CQuerySchedule::TimePoint;
const TP t0 = TP{} + 1000s;

// Polls at `now` and says whether a query went out.
bool Sends(CQuerySchedule& s, TP now) { return s.Poll(now).send; }

TEST(QuerySchedule, TheFirstQueryGoesAtTheStartAndTheNextAtTheTickAfterTheAnswer) {
    CQuerySchedule s(1s, 1s);
    EXPECT_FALSE(s.NextDue().has_value());
    s.Start(t0);
    EXPECT_EQ(s.NextDue(), t0);
    EXPECT_TRUE(Sends(s, t0));
    EXPECT_TRUE(s.InFlight());
    EXPECT_EQ(s.NextDue(), t0 + 1s);  // its timeout
    s.LineArrived(t0 + 120ms);
    EXPECT_FALSE(s.InFlight());
    EXPECT_EQ(s.NextDue(), t0 + 1s);
    EXPECT_FALSE(Sends(s, t0 + 999ms));
    EXPECT_TRUE(Sends(s, t0 + 1s));
    // An answer that takes longer than the interval moves the query to the tick after it.
    s.LineArrived(t0 + 2300ms);
    EXPECT_EQ(s.NextDue(), t0 + 3s);
    EXPECT_EQ(s.Sent(), 2u);
    EXPECT_EQ(s.Answered(), 2u);
    EXPECT_EQ(s.Unanswered(), 0u);
}

TEST(QuerySchedule, AnUnansweredQueryTimesOutIsCountedAndTheNextFollows) {
    CQuerySchedule s(1s, 1s);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0));
    const auto early = s.Poll(t0 + 999ms);
    EXPECT_FALSE(early.timedOut || early.send);
    // Timeout and tick fall together: given up, and asked again once the
    // line has been quiet for another timeout, two ticks on.
    const auto step = s.Poll(t0 + 1s);
    EXPECT_TRUE(step.timedOut);
    EXPECT_TRUE(step.runStarted);
    EXPECT_FALSE(step.send);
    EXPECT_EQ(s.Unanswered(), 1u);
    EXPECT_EQ(s.NextDue(), t0 + 2s);
    ASSERT_TRUE(Sends(s, t0 + 2s));
    // The second in a row is counted but starts no new run.
    const auto second = s.Poll(t0 + 3s);
    EXPECT_TRUE(second.timedOut);
    EXPECT_FALSE(second.runStarted);
    EXPECT_EQ(s.UnansweredRun(), 2u);
    EXPECT_EQ(s.NextDue(), t0 + 6s);
    // An answer ends the run and the back-off; the next timeout starts a new one.
    ASSERT_TRUE(Sends(s, t0 + 6s));
    s.LineArrived(t0 + 6500ms);
    EXPECT_EQ(s.UnansweredRun(), 0u);
    EXPECT_EQ(s.Backoff(), 0s);
    ASSERT_TRUE(Sends(s, t0 + 7s));
    EXPECT_TRUE(s.Poll(t0 + 8s).runStarted);
    EXPECT_EQ(s.Unanswered(), 3u);
    EXPECT_EQ(s.NextDue(), t0 + 9s);
}

// A multimeter paused on its panel keeps what it is sent and answers it all
// at once later: the fewer queries it gets meanwhile, the fewer stale
// readings come in one burst.
TEST(QuerySchedule, AnInstrumentThatStopsAnsweringIsAskedLessAndLessOften) {
    CQuerySchedule s(1s, 1s);
    s.Start(t0);
    std::vector<TP> sends;
    std::vector<CQuerySchedule::Duration> backoffs;
    for (TP now = t0; now <= t0 + 300s; now = *s.NextDue()) {
        const auto step = s.Poll(now);
        if (step.timedOut) backoffs.push_back(s.Backoff());
        if (step.send) sends.push_back(now);
    }
    const std::vector<TP> want = {t0, t0 + 2s, t0 + 6s, t0 + 14s, t0 + 30s, t0 + 62s, t0 + 122s, t0 + 182s, t0 + 242s};
    ASSERT_GE(sends.size(), want.size());
    EXPECT_EQ(std::vector<TP>(sends.begin(), sends.begin() + static_cast<long>(want.size())), want);
    ASSERT_GE(backoffs.size(), 7u);
    EXPECT_EQ(backoffs[0], 2s);
    EXPECT_EQ(backoffs[4], 32s);
    EXPECT_EQ(backoffs[5], 60s);  // a minute at most
    EXPECT_EQ(backoffs[6], 60s);
    // A pause of 27 s sees 4 queries, not 28.
    EXPECT_EQ(std::count_if(sends.begin(), sends.end(), [](TP t) { return t < t0 + 27s; }), 4);
    EXPECT_EQ(s.Answered(), 0u);
}

struct Backoffs {
    CQuerySchedule::Duration interval;
    CQuerySchedule::Duration timeout;
    std::vector<CQuerySchedule::Duration> spacing;  // after 1, 2, ... unanswered in a row
};

TEST(QuerySchedule, TheBackoffDoublesTheLongerOfIntervalAndTimeoutUpToAMinuteAndKeepsTwoTimeouts) {
    const std::vector<Backoffs> cases = {
        {0s, 50ms, {100ms, 200ms, 400ms, 800ms}},
        {200ms, 700ms, {1400ms, 2800ms, 5600ms}},
        {20s, 1s, {40s, 60s, 60s}},
        {120s, 1s, {120s, 120s}},       // an interval past the minute stays as it is
        {1s, 40s, {80s, 80s}},          // a timeout of quiet after each timeout, the minute notwithstanding
        {1s, 3600s, {7200s, 7200s}},
    };
    for (const Backoffs& c : cases) {
        CQuerySchedule s(c.interval, c.timeout);
        s.Start(t0);
        TP now = t0;
        ASSERT_TRUE(Sends(s, now));
        for (std::size_t i = 0; i < c.spacing.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.interval.count() << "/" << c.timeout.count() << " miss " << i + 1);
            const TP sent = now;
            now = *s.NextDue();
            ASSERT_TRUE(s.Poll(now).timedOut);
            EXPECT_EQ(s.Backoff(), c.spacing[i]);
            EXPECT_EQ(*s.NextDue(), sent + c.spacing[i]);
            now = *s.NextDue();
            ASSERT_TRUE(Sends(s, now));
        }
    }
}

TEST(QuerySchedule, ALateAnswerIsCountedEndsTheBackoffAndTheNextQueryWaitsForQuiet) {
    CQuerySchedule s(1s, 1s);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0));
    ASSERT_TRUE(s.Poll(t0 + 1s).timedOut);
    ASSERT_EQ(s.Backoff(), 2s);
    // Its answer after the timeout, in a burst of three lines: one query
    // was given up, so one answer is late (the others are the rest of it).
    s.LineArrived(t0 + 1500ms, 3);
    EXPECT_EQ(s.Late(), 1u);
    EXPECT_EQ(s.Answered(), 0u);
    EXPECT_EQ(s.Backoff(), 0s);
    // The next query waits for a timeout of quiet, on the grid; every line
    // meanwhile puts it off.
    EXPECT_EQ(s.NextDue(), t0 + 3s);
    s.LineArrived(t0 + 2800ms);
    EXPECT_EQ(s.Late(), 1u);
    EXPECT_EQ(s.NextDue(), t0 + 4s);
    EXPECT_FALSE(Sends(s, t0 + 3s));
    ASSERT_TRUE(Sends(s, t0 + 4s));
    // Late lines are no answers in time: the run of unanswered queries goes on until one is.
    EXPECT_EQ(s.UnansweredRun(), 1u);
    s.LineArrived(t0 + 4100ms);
    EXPECT_EQ(s.Answered(), 1u);
    EXPECT_EQ(s.UnansweredRun(), 0u);
    EXPECT_EQ(s.NextDue(), t0 + 5s);
    // The rest of an answer in time is not late.
    s.LineArrived(t0 + 4200ms);
    EXPECT_EQ(s.Late(), 1u);
    EXPECT_EQ(s.NextDue(), t0 + 5s);
}

// The instrument goes on while a query is in flight and answers the ones it
// kept first: the first line is taken for the answer, the others are late,
// in the same burst or in the next, and the next query waits for quiet.
TEST(QuerySchedule, TheKeptAnswersAfterAnAnswerInTimeAreLate) {
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split);
        CQuerySchedule s(1s, 1s);
        s.Start(t0);
        ASSERT_TRUE(Sends(s, t0));
        ASSERT_TRUE(s.Poll(t0 + 1s).timedOut);
        ASSERT_TRUE(Sends(s, t0 + 2s));
        ASSERT_TRUE(s.Poll(t0 + 3s).timedOut);
        ASSERT_TRUE(Sends(s, t0 + 6s));
        if (split) {
            s.LineArrived(t0 + 6200ms, 1);
            EXPECT_EQ(s.NextDue(), t0 + 7s);
            s.LineArrived(t0 + 6250ms, 2);
        } else {
            s.LineArrived(t0 + 6250ms, 3);
        }
        EXPECT_EQ(s.Answered(), 1u);
        EXPECT_EQ(s.UnansweredRun(), 0u);
        EXPECT_EQ(s.Late(), 2u);
        EXPECT_EQ(s.NextDue(), t0 + 8s);  // a timeout after the last, on the grid
        // Never more late answers than queries given up.
        s.LineArrived(t0 + 6300ms, 5);
        EXPECT_EQ(s.Late(), 2u);
        EXPECT_EQ(s.NextDue(), t0 + 8s);
    }
}

TEST(QuerySchedule, StartingAgainForgetsTheBackoffAndKeepsTheCounts) {
    CQuerySchedule s(1s, 1s);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0));
    ASSERT_TRUE(s.Poll(t0 + 1s).timedOut);
    ASSERT_TRUE(Sends(s, t0 + 2s));
    ASSERT_TRUE(s.Poll(t0 + 3s).timedOut);
    ASSERT_EQ(s.Backoff(), 4s);
    s.Start(t0 + 3500ms);  // the port came back
    EXPECT_EQ(s.Backoff(), 0s);
    EXPECT_EQ(s.NextDue(), t0 + 3500ms);
    EXPECT_EQ(s.Unanswered(), 2u);
}

TEST(QuerySchedule, ATimeoutLongerThanTheIntervalWaitsForTheTickAfterIt) {
    CQuerySchedule s(1s, 2500ms);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0));
    EXPECT_FALSE(Sends(s, t0 + 2s));
    const auto step = s.Poll(t0 + 2500ms);
    EXPECT_TRUE(step.timedOut);
    EXPECT_FALSE(step.send);
    // Twice the timeout from the send, on the grid.
    EXPECT_EQ(s.NextDue(), t0 + 5s);
    // An answer to the next one: the tick after it.
    ASSERT_TRUE(Sends(s, t0 + 5s));
    s.LineArrived(t0 + 7200ms);
    EXPECT_EQ(s.NextDue(), t0 + 8s);
}

TEST(QuerySchedule, ALateSendKeepsTheGrid) {
    CQuerySchedule s(1s, 1s);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0 + 30ms));  // a busy loop came late
    // Its timeout counts from the real send; the next query keeps to the grid.
    EXPECT_EQ(s.NextDue(), t0 + 1030ms);
    EXPECT_TRUE(s.Poll(t0 + 1030ms).timedOut);
    EXPECT_EQ(s.NextDue(), t0 + 2s);
    ASSERT_TRUE(Sends(s, t0 + 2s));
    s.LineArrived(t0 + 2100ms);
    EXPECT_EQ(s.NextDue(), t0 + 3s);
    // A stall of several ticks sends once, on the tick it is in.
    ASSERT_TRUE(Sends(s, t0 + 5400ms));
    s.LineArrived(t0 + 5410ms);
    EXPECT_EQ(s.NextDue(), t0 + 6s);
}

TEST(QuerySchedule, IntervalZeroAsksAgainAsSoonAsTheAnswerIsIn) {
    CQuerySchedule s(0s, 1s);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0));
    s.LineArrived(t0 + 3ms);
    EXPECT_TRUE(Sends(s, t0 + 3ms));
    const auto step = s.Poll(t0 + 1003ms);
    EXPECT_TRUE(step.timedOut);
    // Unanswered: the timeout is what the back-off doubles.
    EXPECT_FALSE(step.send);
    EXPECT_EQ(s.NextDue(), t0 + 2003ms);
}

TEST(QuerySchedule, LinesWithNoQueryInFlightAndAStoppedScheduleChangeNothing) {
    CQuerySchedule s(1s, 1s);
    s.LineArrived(t0);
    EXPECT_FALSE(Sends(s, t0));
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0));
    s.LineArrived(t0 + 1ms);
    s.LineArrived(t0 + 2ms);  // a second line answers nothing
    EXPECT_EQ(s.Answered(), 1u);
    EXPECT_EQ(s.NextDue(), t0 + 1s);
    ASSERT_TRUE(Sends(s, t0 + 1s));
    s.Stop();
    EXPECT_FALSE(s.NextDue().has_value());
    const auto after = s.Poll(t0 + 10s);
    EXPECT_FALSE(after.send || after.timedOut);
    EXPECT_EQ(s.Unanswered(), 0u);  // the query in flight at the stop is not counted
}

// Random answers, silences and polls: never a send while a query is in
// flight, every query ends answered or counted, none waits past its timeout
// plus an interval (and the back-off after a timeout), and after a timeout
// the next query keeps the back-off's spacing from the last.
TEST(QuerySchedule, NeverTwoQueriesInFlight) {
    std::mt19937 rng(7);
    for (auto [interval, timeout] : {std::pair{1000ms, 1000ms}, {200ms, 700ms}, {0ms, 50ms}, {500ms, 100ms}}) {
        CQuerySchedule s(interval, timeout);
        TP now = t0;
        s.Start(now);
        bool inFlight = false;
        TP lastEnd = now;
        TP lastSend = now;
        CQuerySchedule::Duration spacing{};  // the back-off the next send must keep, if any
        const auto base = std::max<CQuerySchedule::Duration>(interval, timeout);
        for (int i = 0; i < 5000; ++i) {
            now += std::chrono::milliseconds(rng() % 300);
            if (rng() % 3 == 0) {
                s.LineArrived(now, 1 + rng() % 3);
                if (inFlight) lastEnd = now;
                inFlight = false;
                spacing = {};
            }
            const auto step = s.Poll(now);
            if (step.timedOut) {
                ASSERT_TRUE(inFlight);
                inFlight = false;
                lastEnd = now;
                spacing = s.Backoff();
                ASSERT_GE(spacing, 2 * base);
                ASSERT_LE(spacing, std::max<CQuerySchedule::Duration>({base, 60s, 2 * timeout}));
            }
            if (step.send) {
                ASSERT_FALSE(inFlight) << "two queries in flight at step " << i;
                // A late send takes its tick's place: up to an interval less.
                ASSERT_GE(now - lastSend, spacing - interval) << "step " << i;
                inFlight = true;
                lastSend = now;
            }
            ASSERT_EQ(s.InFlight(), inFlight);
            // Nothing waits longer than its due time.
            ASSERT_TRUE(s.NextDue().has_value());
            ASSERT_LE(*s.NextDue(), std::max(now, lastEnd) + timeout + interval + spacing);
        }
        EXPECT_EQ(s.Sent(), s.Answered() + s.Unanswered() + (inFlight ? 1 : 0));
        EXPECT_LE(s.Late(), s.Unanswered());
    }
}

}  // namespace

// Behind an adapter that other instruments share, a query may reach the
// instrument only after another's read: its timeout runs from then, and
// the wait counts as a late send, so the grid of ticks stays.
TEST(QuerySchedule, AQueryThatWaitedForASharedAdapterTimesOutFromItsStart) {
    CQuerySchedule s(100ms, 300ms);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0));
    // Still waiting at 250 ms, out at 400 ms: not given up at 300 ms.
    EXPECT_EQ(s.Started(t0 + 250ms), 250ms);
    EXPECT_FALSE(s.Poll(t0 + 300ms).timedOut);
    EXPECT_EQ(s.Started(t0 + 400ms), 400ms);
    EXPECT_EQ(s.NextDue(), t0 + 700ms);
    // An earlier look changes nothing.
    EXPECT_EQ(s.Started(t0 + 350ms), 400ms);
    EXPECT_FALSE(s.Poll(t0 + 699ms).timedOut);
    // Answered 20 ms after it went out: the next tick counts from the start
    // less the wait, which has passed, so the next query goes at once.
    s.LineArrived(t0 + 420ms);
    EXPECT_EQ(s.Unanswered(), 0u);
    EXPECT_TRUE(Sends(s, t0 + 420ms));
    // That send belongs to the tick it is in (400 ms): its wait counts from there.
    EXPECT_EQ(s.Started(t0 + 500ms), 100ms);
    // Not in flight, or stopped: nothing moves.
    s.LineArrived(t0 + 510ms);
    EXPECT_EQ(s.Started(t0 + 600ms), CQuerySchedule::Duration::zero());
    s.Stop();
    EXPECT_EQ(s.Started(t0 + 700ms), CQuerySchedule::Duration::zero());
    // Given up all the same when it never comes, a timeout after its start.
    s.Start(t0 + 1s);
    ASSERT_TRUE(Sends(s, t0 + 1s));
    s.Started(t0 + 1100ms);
    EXPECT_FALSE(s.Poll(t0 + 1399ms).timedOut);
    EXPECT_TRUE(s.Poll(t0 + 1400ms).timedOut);
}
