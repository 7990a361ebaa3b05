#include "serial/GpibAdapter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char kEsc = 0x1B;
// A line from the adapter longer than this is cut there: no reading is that
// long, and the bytes of a runaway line must not grow without bound.
constexpr std::size_t kMaxLineBytes = 16 * 1024;

}  // namespace

int CGpibAdapter::ReadTimeoutMs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return kMinReadTimeoutMs;
    const double ms = std::round(seconds * 1000.0);
    return static_cast<int>(std::clamp(ms, double{kMinReadTimeoutMs}, double{kMaxReadTimeoutMs}));
}

std::string CGpibAdapter::Escape(std::string_view data) {
    std::string out;
    out.reserve(data.size() + 2);
    for (const char c : data) {
        if (c == '\r' || c == '\n' || c == kEsc || c == '+') out += kEsc;
        out += c;
    }
    return out;
}

std::string CGpibAdapter::ControllerSetup(int readTimeoutMs) {
    const int tmo = std::clamp(readTimeoutMs, kMinReadTimeoutMs, kMaxReadTimeoutMs);
    // ++savecfg 0 first: an adapter that keeps its settings in EEPROM would
    // otherwise write them at every connection and wear it out.
    return "++savecfg 0\n"
           "++mode 1\n"     // controller in charge of the bus
           "++auto 0\n"     // an instrument talks only when we read it
           "++eoi 1\n"      // EOI with the last byte we send
           "++eos 3\n"      // nothing added: our commands carry their own line end
           "++read_tmo_ms " + std::to_string(tmo) + "\n"
           "++ifc\n"        // the bus cleared, we its controller
           "++ver\n";
}

CGpibAdapter::CGpibAdapter(int readTimeoutMs)
    : m_readTimeoutMs(std::clamp(readTimeoutMs, kMinReadTimeoutMs, kMaxReadTimeoutMs)) {}

void CGpibAdapter::SetReadTimeout(int readTimeoutMs) {
    m_readTimeoutMs = std::clamp(readTimeoutMs, kMinReadTimeoutMs, kMaxReadTimeoutMs);
}

void CGpibAdapter::Reset() {
    m_setUp = false;
    m_versionPending = false;
    m_version.clear();
    m_address.reset();
    m_queue.clear();
    m_read.reset();
    m_lineFor = LineFor::Nobody;
    m_line.clear();
    m_afterCr = false;
    m_answers.clear();
}

void CGpibAdapter::SetUpSent(TimePoint) {
    m_setUp = true;
    m_versionPending = true;
    m_version.clear();
    // ++ifc makes us the controller afresh; the address is ours to set.
    m_address.reset();
}

void CGpibAdapter::Submit(unsigned address, std::string_view command, bool query) {
    m_queue.push_back({address, std::string(command), query});
}

std::string CGpibAdapter::TakeOutgoing(TimePoint now) {
    std::string out;
    // The version's line is told apart from an answer by coming first.
    if (!m_setUp || m_versionPending) return out;
    while (!m_read && !m_queue.empty()) {
        const Message m = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_address != m.address) {
            out += "++addr " + std::to_string(m.address) + "\n";
            m_address = m.address;
        }
        out += Escape(m.command);
        out += '\n';
        if (m.query) {
            out += "++read eoi\n";
            m_read = Read{m.address, now};
        }
    }
    return out;
}

void CGpibAdapter::WriteFailed() {
    m_address.reset();
    m_read.reset();
}

void CGpibAdapter::Received(std::string_view bytes, TimePoint now) {
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            // An LF after a CR ends the same line; empty lines are nothing.
            if (!(c == '\n' && m_afterCr) && !m_line.empty()) LineEnded();
            m_afterCr = c == '\r';
            continue;
        }
        m_afterCr = false;
        if (m_line.empty()) {
            // Whose line this is, decided at its first byte.
            if (m_versionPending) {
                m_lineFor = LineFor::Version;
            } else if (m_read) {
                m_lineFor = LineFor::Answer;
                m_lineAddress = m_read->address;
            } else {
                m_lineFor = LineFor::Stray;
            }
        }
        if (m_line.size() < kMaxLineBytes) m_line += c;
        if (m_lineFor == LineFor::Answer && m_read) m_read->lastActivity = now;
    }
}

void CGpibAdapter::LineEnded() {
    switch (m_lineFor) {
    case LineFor::Version:
        m_version = m_line;
        m_versionPending = false;
        break;
    case LineFor::Answer:
        m_answers[m_lineAddress] += m_line + "\n";
        if (m_read && m_read->address == m_lineAddress) m_read.reset();
        break;
    case LineFor::Stray: ++m_strayLines; break;
    case LineFor::Nobody: break;
    }
    m_line.clear();
    m_lineFor = LineFor::Nobody;
}

std::string CGpibAdapter::TakeAnswers(unsigned address) {
    const auto it = m_answers.find(address);
    if (it == m_answers.end()) return {};
    std::string out = std::move(it->second);
    m_answers.erase(it);
    return out;
}

std::size_t CGpibAdapter::AnswerBytes(unsigned address) const {
    const auto it = m_answers.find(address);
    return it == m_answers.end() ? 0 : it->second.size();
}

void CGpibAdapter::DropIncoming() {
    m_line.clear();
    m_lineFor = LineFor::Nobody;
    m_afterCr = false;
    m_answers.clear();
    m_read.reset();
}

CGpibAdapter::TimePoint CGpibAdapter::ReadOverAt() const {
    const int margin = std::min(500, m_readTimeoutMs / 2);
    return m_read->lastActivity + std::chrono::milliseconds(m_readTimeoutMs + margin);
}

void CGpibAdapter::Tick(TimePoint now) {
    if (!m_read || now < ReadOverAt()) return;
    ++m_readsTimedOut;
    // What came of the answer is no whole answer: it goes with the read.
    if (m_lineFor == LineFor::Answer) {
        m_line.clear();
        m_lineFor = LineFor::Nobody;
    }
    m_read.reset();
}

std::optional<CGpibAdapter::TimePoint> CGpibAdapter::NextDue() const {
    if (!m_read) return std::nullopt;
    return ReadOverAt();
}
