// The query schedule, walked through time as an input: one query in flight,
// the ticks of the interval, the timeout and the count of unanswered queries.
#include <gtest/gtest.h>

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
    // Timeout and tick fall together: given up and asked again at once.
    const auto step = s.Poll(t0 + 1s);
    EXPECT_TRUE(step.timedOut);
    EXPECT_TRUE(step.runStarted);
    EXPECT_TRUE(step.send);
    EXPECT_EQ(s.Unanswered(), 1u);
    // The second in a row is counted but starts no new run.
    const auto second = s.Poll(t0 + 2s);
    EXPECT_TRUE(second.timedOut);
    EXPECT_FALSE(second.runStarted);
    EXPECT_EQ(s.UnansweredRun(), 2u);
    // An answer ends the run; the next timeout starts a new one.
    s.LineArrived(t0 + 2500ms);
    EXPECT_EQ(s.UnansweredRun(), 0u);
    ASSERT_TRUE(Sends(s, t0 + 3s));
    EXPECT_TRUE(s.Poll(t0 + 4s).runStarted);
    EXPECT_EQ(s.Unanswered(), 3u);
}

TEST(QuerySchedule, ATimeoutLongerThanTheIntervalWaitsForTheTickAfterIt) {
    CQuerySchedule s(1s, 2500ms);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0));
    EXPECT_FALSE(Sends(s, t0 + 2s));
    const auto step = s.Poll(t0 + 2500ms);
    EXPECT_TRUE(step.timedOut);
    EXPECT_FALSE(step.send);
    EXPECT_EQ(s.NextDue(), t0 + 3s);
}

TEST(QuerySchedule, ALateSendKeepsTheGrid) {
    CQuerySchedule s(1s, 1s);
    s.Start(t0);
    ASSERT_TRUE(Sends(s, t0 + 30ms));  // a busy loop came late
    // Its timeout counts from the real send; the next query keeps to the grid.
    EXPECT_EQ(s.NextDue(), t0 + 1030ms);
    EXPECT_TRUE(s.Poll(t0 + 1030ms).send);
    s.LineArrived(t0 + 1100ms);
    EXPECT_EQ(s.NextDue(), t0 + 2s);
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
    EXPECT_TRUE(step.send);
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
// flight, every query ends answered or counted, and none waits past its
// timeout plus an interval.
TEST(QuerySchedule, NeverTwoQueriesInFlight) {
    std::mt19937 rng(7);
    for (auto [interval, timeout] : {std::pair{1000ms, 1000ms}, {200ms, 700ms}, {0ms, 50ms}, {500ms, 100ms}}) {
        CQuerySchedule s(interval, timeout);
        TP now = t0;
        s.Start(now);
        bool inFlight = false;
        TP lastEnd = now;
        for (int i = 0; i < 5000; ++i) {
            now += std::chrono::milliseconds(rng() % 300);
            if (rng() % 3 == 0) {
                s.LineArrived(now);
                if (inFlight) lastEnd = now;
                inFlight = false;
            }
            const auto step = s.Poll(now);
            if (step.timedOut) {
                ASSERT_TRUE(inFlight);
                inFlight = false;
                lastEnd = now;
            }
            if (step.send) {
                ASSERT_FALSE(inFlight) << "two queries in flight at step " << i;
                inFlight = true;
            }
            ASSERT_EQ(s.InFlight(), inFlight);
            // Nothing waits longer than its due time.
            ASSERT_TRUE(s.NextDue().has_value());
            ASSERT_LE(*s.NextDue(), std::max(now, lastEnd) + timeout + interval);
        }
        EXPECT_EQ(s.Sent(), s.Answered() + s.Unanswered() + (inFlight ? 1 : 0));
    }
}

}  // namespace
