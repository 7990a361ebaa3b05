/*
 * Queues printed lines in one string and writes them from m_at on as the output takes them. Add
 * and Pump return without waiting; Drain alone waits, and a failed output ends all writing.
 */
#include "Printout.h"

#include <algorithm>

#include "platform/tools/Terminal.h"

namespace {
std::uint64_t LineCount(std::string_view text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}
}  // namespace

CPrintout::CPrintout() : m_out(plat::kStdoutFd) {}

void CPrintout::Add(std::string_view lines) {
    if (m_gone) {
        m_dropped += LineCount(lines);
        return;
    }
    // Written text is given back before the store counts as full.
    if (m_at > 0 && m_text.size() + lines.size() > kBound) {
        m_text.erase(0, m_at);
        m_at = 0;
    }
    // AddAlways can push the text past kBound; without the min the subtraction would wrap to a
    // huge room.
    const std::size_t room = kBound - std::min(kBound, m_text.size());
    std::string_view fits = lines;
    if (lines.size() > room) {
        // Cuts after the last line end that fits. With room 10 and "12345\n6789012\n", the search
        // from index 9 finds 5, so six bytes are kept and one line is dropped.
        const std::size_t end = lines.rfind('\n', room == 0 ? 0 : room - 1);
        fits = end == std::string_view::npos || room == 0 ? std::string_view{} : lines.substr(0, end + 1);
        m_dropped += LineCount(lines.substr(fits.size()));
    }
    m_text.append(fits);
}

void CPrintout::AddAlways(std::string_view line) {
    if (m_gone) return;
    m_text.append(line);
}

void CPrintout::Pump() {
    while (!m_gone && !Empty()) {
        const long n = m_out.TryWrite(m_text.data() + m_at, m_text.size() - m_at);
        if (n < 0) {
            DropRest();
            return;
        }
        if (n == 0) return;
        m_at += static_cast<std::size_t>(n);
    }
    if (Empty()) {
        m_text.clear();
        m_at = 0;
    }
}

void CPrintout::Drain() {
    Pump();
    while (!m_gone && !Empty()) {
        if (!m_out.WaitWritable(kPatienceMs)) {
            DropRest();
            return;
        }
        Pump();
    }
}

void CPrintout::DropRest() {
    m_dropped += LineCount(std::string_view(m_text).substr(m_at));
    m_text.clear();
    m_at = 0;
    // Final: from now on Add only counts.
    m_gone = true;
}
