// Ctrl+C, kill and a closed terminal as an event a program can wait for:
// SIGINT, SIGTERM and SIGHUP are turned into a readable descriptor, so a
// tool ends cleanly (files flushed, links removed) instead of dying mid-write.
// SIGPIPE is ignored while the watch lives: a reader that goes away from our
// standard output is a failed write, not the end of a recording.
#pragma once
#include <string>

namespace plat {

class CStopSignals {
public:
    // Installs the handlers; only one watch may exist at a time.
    CStopSignals();
    // Restores the handlers that were there before.
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    bool IsActive() const { return m_active; }
    // Becomes readable once a stop signal has arrived (and stays readable).
    int Fd() const;
    // The first stop signal that arrived, or 0.
    int Received() const;
    // "SIGINT", "SIGTERM", "SIGHUP" or the number.
    static std::string Name(int signal);

private:
    bool m_active = false;
};

// Signal numbers a test or a tool sends to a child process.
int SignalInterrupt();
int SignalTerminate();
int SignalKill();

}  // namespace plat
