#include "serial/GpibShare.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Messages.h"
#include "platform/Trace.h"
#include "serial/SerialLink.h"

namespace {

void TraceShare(const std::string& text) { plat::Trace("gpib", text); }

constexpr const char* kGone = "The GPIB adapter's port has gone.";
constexpr const char* kNotOpen = "The port is not open.";

}  // namespace

CGpibSharedAdapter::CGpibSharedAdapter() : m_link(std::make_unique<CSerialLink>(false)) {
    int err = 0;
    m_wake.Create(err);
}

CGpibSharedAdapter::~CGpibSharedAdapter() {
    {
        std::lock_guard g(m_lock);
        m_stop = true;
    }
    Wake();
    if (m_thread.joinable()) m_thread.join();
    m_link->ClosePort();
}

void CGpibSharedAdapter::Wake() {
    if (m_wake.IsValid()) m_wake.Signal();
}

bool CGpibSharedAdapter::Attach(unsigned address, plat::HWND notify, std::uint32_t portNumber, int readTimeoutMs) {
    std::lock_guard g(m_lock);
    Member m;
    m.notify = notify;
    m.portNumber = portNumber;
    m.readTimeoutMs = readTimeoutMs;
    if (!m_members.emplace(address, std::move(m)).second) return false;
    // One read timeout for the adapter: the longest any of its instruments needs.
    int tmo = CGpibAdapter::kMinReadTimeoutMs;
    for (const auto& [a, member] : m_members) tmo = std::max(tmo, member.readTimeoutMs);
    m_adapter.SetReadTimeout(tmo);
    return true;
}

void CGpibSharedAdapter::Detach(unsigned address) {
    Close(address);
    std::lock_guard g(m_lock);
    m_members.erase(address);
}

void CGpibSharedAdapter::SetNotify(unsigned address, plat::HWND notify, std::uint32_t portNumber) {
    std::lock_guard g(m_lock);
    if (const auto it = m_members.find(address); it != m_members.end()) {
        it->second.notify = notify;
        it->second.portNumber = portNumber;
    }
}

void CGpibSharedAdapter::SetCancelFd(int fd) {
    std::lock_guard g(m_lock);
    m_link->SetCancelFd(fd);
}

void CGpibSharedAdapter::StartThread() {
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] { Run(); });
}

bool CGpibSharedAdapter::Open(unsigned address, const PortId& port, std::string& error, plat::PortError& reason) {
    std::lock_guard g(m_lock);
    const auto it = m_members.find(address);
    if (it == m_members.end()) {
        error = kNotOpen;
        reason = plat::PortError::Other;
        return false;
    }
    Member& m = it->second;
    m.answers.clear();
    m.queryWaiting = false;
    m.queryOut.reset();
    // Another instrument has it open already: this one joins that opening.
    if (m_alive) {
        m.openedOn = m_opening;
        return true;
    }
    if (!m_link->OpenPort(port) || !m_link->SetupBuffers()) {
        error = m_link->LastErrorText();
        reason = m_link->LastError();
        m_link->ClosePort();
        return false;
    }
    ++m_opening;
    m_alive = true;
    m_lineSet = false;
    // Nothing is known of the adapter after an opening: it is set up again
    // before the first command, and nobody's answer from before counts.
    m_adapter.Reset();
    for (auto& [a, member] : m_members) {
        member.answers.clear();
        member.queryWaiting = false;
        member.queryOut.reset();
    }
    m.openedOn = m_opening;
    TraceShare("the adapter on " + port.Label() + " is open for " + std::to_string(m_members.size()) +
               " instrument(s)");
    StartThread();
    Wake();
    return true;
}

bool CGpibSharedAdapter::ConfigureLine(std::uint32_t baud, std::uint32_t byteSize, std::uint32_t parity,
                                       std::uint32_t stopBits, std::string& error) {
    std::lock_guard g(m_lock);
    if (!m_alive) {
        error = kGone;
        return false;
    }
    // The first instrument's settings hold for the opening: the port has one line.
    if (m_lineSet) return true;
    if (!m_link->ConfigureLine(baud, byteSize, parity, stopBits)) {
        error = m_link->LastErrorText();
        return false;
    }
    m_lineSet = true;
    return true;
}

bool CGpibSharedAdapter::ClearDtr() {
    std::lock_guard g(m_lock);
    return m_alive && m_link->ClearDtr();
}

void CGpibSharedAdapter::Close(unsigned address) {
    std::lock_guard g(m_lock);
    const auto it = m_members.find(address);
    if (it == m_members.end() || it->second.openedOn == 0) return;
    Member& m = it->second;
    m.openedOn = 0;
    m.answers.clear();
    m.queryWaiting = false;
    m.queryOut.reset();
    if (!m_alive) return;
    for (const auto& [a, member] : m_members)
        if (member.openedOn == m_opening) return;  // still in use
    m_alive = false;
    m_link->ClosePort();
    m_changed.notify_all();
    Wake();
}

bool CGpibSharedAdapter::IsOpenFor(unsigned address) const {
    std::lock_guard g(m_lock);
    const auto it = m_members.find(address);
    return it != m_members.end() && m_alive && it->second.openedOn != 0 && it->second.openedOn == m_opening;
}

bool CGpibSharedAdapter::LostFor(unsigned address) const {
    std::lock_guard g(m_lock);
    const auto it = m_members.find(address);
    if (it == m_members.end() || it->second.openedOn == 0) return false;
    return it->second.openedOn != m_opening || !m_alive;
}

bool CGpibSharedAdapter::Send(unsigned address, std::string_view command, bool query, std::string& error) {
    std::unique_lock lk(m_lock);
    const auto it = m_members.find(address);
    if (it == m_members.end() || it->second.openedOn == 0) {
        error = kNotOpen;
        return false;
    }
    const std::uint64_t opening = it->second.openedOn;
    if (!m_alive || opening != m_opening) {
        error = kGone;
        return false;
    }
    if (!m_adapter.SetUp()) {
        const std::string setup = CGpibAdapter::ControllerSetup(m_adapter.ReadTimeout());
        TraceShare("setting the shared adapter up: ++read_tmo_ms " + std::to_string(m_adapter.ReadTimeout()));
        if (!m_link->WriteOutput(setup)) {
            error = m_link->LastErrorText();
            return false;
        }
        m_adapter.SetUpSent(Clock::now());
        m_versionUntil = Clock::now() + std::chrono::milliseconds(kVersionWaitMs);
        Wake();
    }
    if (m_adapter.VersionPending()) {
        // The adapter's thread sees its answer to ++ver; a clone that does
        // not know it says nothing and is used all the same. Every
        // instrument's first command waits for it, so each can say it.
        m_changed.wait_until(lk, m_versionUntil, [&] {
            return !m_adapter.VersionPending() || !m_alive || m_opening != opening || m_stop;
        });
        if (!m_alive || m_opening != opening) {
            error = kGone;
            return false;
        }
        if (m_adapter.VersionPending()) {
            m_adapter.VersionNotAnswered();
            TraceShare("the shared adapter gave no answer to ++ver; it is used all the same");
        }
    }
    const auto now = Clock::now();
    m_adapter.Tick(now);
    m_adapter.Submit(address, command, query);
    Member& m = m_members.at(address);
    if (query) {
        m.queryWaiting = true;
        m.queryOut.reset();
    }
    const bool readBefore = m_adapter.ReadInFlight();
    if (!FlushLocked(now)) {
        error = m_link->LastErrorText();
        return false;
    }
    if (plat::TraceOn() && readBefore)
        TraceShare("a message to " + std::to_string(address) + " waits for the read in flight");
    // A read has started: the adapter's thread ends it if nothing comes.
    if (!readBefore && m_adapter.ReadInFlight()) Wake();
    return true;
}

bool CGpibSharedAdapter::FlushLocked(Clock::time_point now) {
    const std::string out = m_adapter.TakeOutgoing(now);
    if (out.empty()) return true;
    if (const auto reading = m_adapter.ReadAddress()) {
        if (const auto it = m_members.find(*reading); it != m_members.end() && it->second.queryWaiting) {
            it->second.queryWaiting = false;
            it->second.queryOut = now;
        }
    }
    if (m_link->WriteOutput(out)) return true;
    m_adapter.WriteFailed();
    return false;
}

void CGpibSharedAdapter::SortLocked(std::map<unsigned, Member*>& news) {
    for (auto& [address, m] : m_members) {
        std::string answers = m_adapter.TakeAnswers(address);
        if (answers.empty()) continue;
        // Nobody has it open: the answer of a read asked before it closed goes.
        if (m.openedOn != m_opening) continue;
        m.answers += answers;
        news[address] = &m;
    }
}

void CGpibSharedAdapter::LoseLocked() {
    m_alive = false;
    m_link->ClosePort();
    m_changed.notify_all();
    TraceShare("the shared adapter's port has gone, for every instrument on it");
}

long CGpibSharedAdapter::Read(unsigned address, std::uint8_t* dst, std::size_t max) {
    std::lock_guard g(m_lock);
    const auto it = m_members.find(address);
    if (it == m_members.end() || it->second.openedOn == 0) return -1;
    Member& m = it->second;
    if (m.answers.empty()) return m_alive && m.openedOn == m_opening ? 0 : -1;
    const std::size_t n = std::min(max, m.answers.size());
    std::memcpy(dst, m.answers.data(), n);
    m.answers.erase(0, n);
    return static_cast<long>(n);
}

std::size_t CGpibSharedAdapter::Pending(unsigned address) const {
    std::lock_guard g(m_lock);
    const auto it = m_members.find(address);
    return it == m_members.end() ? 0 : it->second.answers.size();
}

void CGpibSharedAdapter::Drop(unsigned address) {
    std::lock_guard g(m_lock);
    if (const auto it = m_members.find(address); it != m_members.end()) it->second.answers.clear();
    m_adapter.TakeAnswers(address);
}

std::optional<std::pair<CGpibSharedAdapter::Clock::time_point, bool>> CGpibSharedAdapter::QueryStart(
    unsigned address) const {
    std::lock_guard g(m_lock);
    const auto it = m_members.find(address);
    if (it == m_members.end()) return std::nullopt;
    if (it->second.queryWaiting) return std::pair(Clock::now(), true);
    if (!it->second.queryOut) return std::nullopt;
    return std::pair(*it->second.queryOut, false);
}

std::string CGpibSharedAdapter::Version() const {
    std::lock_guard g(m_lock);
    return m_adapter.Version();
}

std::uint64_t CGpibSharedAdapter::StrayLines() const {
    std::lock_guard g(m_lock);
    return m_adapter.StrayLines();
}

std::size_t CGpibSharedAdapter::Instruments() const {
    std::lock_guard g(m_lock);
    return m_members.size();
}

void CGpibSharedAdapter::Run() {
    std::unique_lock lk(m_lock);
    std::vector<std::uint8_t> buf(4096);
    struct Post {
        plat::HWND hwnd;
        plat::UINT msg;
        plat::WPARAM wParam;
    };
    std::vector<Post> posts;
    while (!m_stop) {
        const std::uint64_t opening = m_opening;
        const int fd = m_alive ? m_link->InputFd() : -1;
        int timeout = -1;
        if (m_alive) {
            if (const auto due = m_adapter.NextDue()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
                timeout = static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
            }
        }
        lk.unlock();
        const plat::TtyEvents ev = plat::WaitTty(fd, true, m_wake.Fd(), timeout);
        lk.lock();
        if (ev.woken) m_wake.Clear();
        if (m_stop) break;
        // The port closed or opened again meanwhile: what the wait saw is of no opening.
        if (!m_alive || opening != m_opening) continue;
        bool lost = ev.err != 0;
        if (ev.input || ev.hangUp) {
            // Everything the port holds, the last bytes of a line that hung up too.
            for (;;) {
                const long n = m_link->ReadInput(buf.data(), buf.size());
                if (n < 0) {
                    lost = true;
                    break;
                }
                if (n == 0) break;
                m_adapter.Received(std::string_view(reinterpret_cast<const char*>(buf.data()),
                                                    static_cast<std::size_t>(n)),
                                   Clock::now());
                if (static_cast<std::size_t>(n) < buf.size()) break;
            }
            if (ev.hangUp) lost = true;
        }
        const auto now = Clock::now();
        const std::uint64_t strays = m_adapter.StrayLines();
        m_adapter.Tick(now);
        if (!m_adapter.VersionPending()) m_changed.notify_all();
        if (plat::TraceOn() && m_adapter.StrayLines() > strays)
            TraceShare(std::to_string(m_adapter.StrayLines() - strays) +
                       " line(s) from the adapter while nothing was read: skipped");
        std::map<unsigned, Member*> news;
        SortLocked(news);
        // A read that ended (answered or given up) lets the next message go.
        if (!lost) FlushLocked(now);
        for (const auto& [address, m] : news) posts.push_back({m->notify, WM_COMM_RECEIVE, m->portNumber});
        if (lost) {
            for (const auto& [address, m] : m_members)
                if (m.openedOn == m_opening)
                    posts.push_back({m.notify, plat::WM_DEVICECHANGE, plat::DBT_DEVICEREMOVECOMPLETE});
            LoseLocked();
        }
        if (posts.empty()) continue;
        lk.unlock();
        for (const Post& p : posts)
            if (plat::IsWindow(p.hwnd)) plat::PostMessage(p.hwnd, p.msg, p.wParam, 0);
        posts.clear();
        lk.lock();
    }
}

std::string CGpibAdapters::Key(const PortId& port) {
    if (port.IsNetwork() || port.devicePath.empty()) return port.Name();
    std::error_code ec;
    const auto real = std::filesystem::weakly_canonical(port.devicePath, ec);
    return ec ? port.devicePath : real.string();
}

std::shared_ptr<CGpibSharedAdapter> CGpibAdapters::On(const PortId& port) {
    std::lock_guard g(m_lock);
    std::weak_ptr<CGpibSharedAdapter>& slot = m_adapters[Key(port)];
    std::shared_ptr<CGpibSharedAdapter> adapter = slot.lock();
    if (!adapter) {
        adapter = std::make_shared<CGpibSharedAdapter>();
        slot = adapter;
    }
    return adapter;
}
