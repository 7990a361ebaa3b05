// The printed readings on standard output. They go through a bounded store
// that is written without ever waiting, so a reader that falls behind (a
// paused pager, a slow pipeline) never holds the recording: when the store
// is full, printed lines are dropped and counted; the record file still
// gets every reading.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tools/NonBlockingOutput.h"

class CPrintout {
public:
    static constexpr std::size_t kBound = 1024 * 1024;
    // Above this much waiting, every batch tries to write (a reader that
    // keeps up is fed at the recorder's pace, not a delay's).
    static constexpr std::size_t kEager = 64 * 1024;
    // At the end, the rest is given this long to go out while the reader takes nothing.
    static constexpr int kPatienceMs = 10000;

    CPrintout();
    // Adds whole lines; the lines that do not fit are dropped and counted.
    void Add(std::string_view lines);
    // Adds a line that is never dropped (the end's "saved PATH").
    void AddAlways(std::string_view line);
    // Writes what the output takes now.
    void Pump();
    bool Empty() const { return m_at == m_text.size(); }
    std::size_t Waiting() const { return m_text.size() - m_at; }
    // At the end: writes the rest, waiting while the reader goes on taking
    // it; what a reader that stops for kPatienceMs leaves is dropped.
    void Drain();
    // Printed lines dropped so far (a gone output drops all later ones).
    std::uint64_t Dropped() const { return m_dropped; }
    bool IsTerminal() const { return m_out.IsTerminal(); }

private:
    void DropRest();

    plat::CNonBlockingOutput m_out;
    std::string m_text;     // waiting to go out, from m_at on
    std::size_t m_at = 0;
    std::uint64_t m_dropped = 0;
    bool m_gone = false;    // the output failed (no reader): nothing more goes out
};
