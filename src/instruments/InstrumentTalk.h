// What this program says to an instrument: the set-up commands of its
// profile each time the port is opened, then one query at a time on the
// schedule. The bytes go out through the owner's sender (the serial link);
// the commands come from the profile alone, never from what the instrument
// sends. A talk-only profile sends nothing, ever.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "instruments/InstrumentProfile.h"
#include "instruments/QuerySchedule.h"

class CInstrumentTalk {
public:
    using TimePoint = CQuerySchedule::TimePoint;
    // Sends one command with its line end; `query`: it is the schedule's
    // query, whose answer is to be read (a GPIB adapter is told to read it).
    // False when the port refused it.
    using Sender = std::function<bool(std::string_view bytes, bool query)>;

    CInstrumentTalk();
    // The profile of the next connection; a refused one (error set) must not
    // get here. Stops what runs.
    void SetProfile(const InstrumentProfile& profile);
    const InstrumentProfile& Profile() const { return m_profile; }
    bool Queried() const { return m_profile.Queried(); }

    // The port has been opened, or opened again, and its input purged: the
    // set-up commands go out in order, then the first query. The counts start
    // from zero at the first opening only. False when a send failed (the
    // queries go on: the timeout counts what is lost).
    bool PortOpened(TimePoint now, const Sender& send);
    // The connection has ended: nothing more is sent.
    void Stop();

    struct Events {
        bool sendFailed = false;
        bool unansweredRunStarted = false;  // the first unanswered query since an answer
        // The first query that went to the instrument an interval or more
        // after its tick (it waited for an adapter shared with other
        // instruments); the others are counted (Behind).
        bool fellBehind = false;
    };
    // Complete lines arrived at `now` (the first answers the query in
    // flight; with none in flight after a timeout they are late); then what
    // is due is done.
    Events LinesArrived(TimePoint now, std::size_t lines, const Sender& send);
    // The timed work: a timeout, the next query.
    Events Tick(TimePoint now, const Sender& send);
    // The query in flight reached the instrument at `at`, or (`waiting`) it
    // still waits at `at` for an adapter that other instruments share: its
    // timeout runs from then.
    Events QueryStarted(TimePoint at, bool waiting);
    // Milliseconds until Tick has work to do, rounded up; -1 when none will.
    int MsUntilDue(TimePoint now) const;

    std::uint64_t CommandsSent() const { return m_commandsSent; }
    std::uint64_t QueriesSent() const { return m_schedule.Sent(); }
    std::uint64_t Unanswered() const { return m_schedule.Unanswered(); }
    // Unanswered queries since the last answer.
    std::uint64_t UnansweredRun() const { return m_schedule.UnansweredRun(); }
    // Lines that came after their query was given up (recorded like any).
    std::uint64_t Late() const { return m_schedule.Late(); }
    // Queries that went to the instrument an interval or more after their tick.
    std::uint64_t Behind() const { return m_behind; }
    // How late after its tick the last query that fell behind went out, in seconds.
    double LastLatenessS() const { return m_lastLatenessS; }
    // Seconds from one query to the next while the instrument does not
    // answer (the back-off); 0 while it answers.
    double BackoffS() const;

private:
    bool SendCommand(const std::string& command, bool query, const Sender& send);

    InstrumentProfile m_profile;
    CQuerySchedule m_schedule;
    std::uint64_t m_commandsSent = 0;
    std::string m_bytes;  // one command with its line end
    std::uint64_t m_behind = 0;
    bool m_queryBehind = false;  // the query in flight has been counted behind
    bool m_startTaken = false;   // the query in flight's start is known
    double m_lastLatenessS = 0;
};
