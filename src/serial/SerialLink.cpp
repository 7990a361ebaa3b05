#include "serial/SerialLink.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/Prompter.h"
#include "platform/Trace.h"
#include "platform/TtyWait.h"
#include "serial/GpibBus.h"
#include "serial/GpibShare.h"

// What the worker thread shares with the object. It is held by a shared_ptr so
// that a worker which has let go of the object (see Release) may outlive it.
struct WorkerState {
    std::mutex lock;
    std::condition_variable cv;
    plat::WakeEvent wake;
    bool stop = false;      // ClosePort wants the worker gone
    bool released = false;  // the worker touches the link object no more
    bool ended = false;     // the thread function has returned
    // The worker asks poll for input only while armed; a posted receive
    // disarms it until the owner has drained the queue.
    std::atomic<bool> rxArmed{true};
    // Bytes the worker took off the driver while a notification gathered:
    // the driver throws its queue away at a hang-up, so they are safe only
    // here. The owner's reads of the driver hold readLock too, which keeps
    // every byte in arrival order.
    std::mutex readLock;
    std::vector<std::uint8_t> gathered;
    std::vector<std::uint8_t> readBuffer;  // one read's bytes, sized once

    void Release(bool threadEnds) {
        {
            std::lock_guard g(lock);
            released = true;
            ended = threadEnds;
        }
        cv.notify_all();
    }
};

struct CSerialLink::Worker {
    std::shared_ptr<WorkerState> state = std::make_shared<WorkerState>();
    std::thread thread;
};

namespace {
// The events the worker reported it could not watch, in its failure message.
constexpr unsigned kWatchedEvents = 0x1FD;

void TraceLink(const std::string& text) { plat::Trace("serial", text); }

// The most the worker holds for the owner; a fuller store is left to the owner.
constexpr std::size_t kGatherBytes = 16 * 1024;

// A line end closes what the worker took at once when the line had been
// quiet this many gathering delays: a lone reading is not held back, and
// gathering pays only while lines come close together.
constexpr unsigned kQuietDelays = 5;

bool EndsLine(const std::vector<std::uint8_t>& bytes) {
    return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

// For `delayMs` after the first byte, the worker takes what arrives off the
// driver into st.gathered, so a line that hangs up meanwhile loses nothing.
// Ends early at a hang-up, a wake (a stop) or a full store, and after the
// first read when `wholeLineEnds` and it took the driver's queue empty up to
// a line end. True when it ended with the driver's queue read empty and
// room left in the store.
bool Gather(WorkerState& st, int fd, unsigned delayMs, bool wholeLineEnds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    for (bool first = true;; first = false) {
        bool empty = false;
        {
            std::lock_guard g(st.readLock);
            const std::size_t at = st.gathered.size();
            if (at >= kGatherBytes) return false;
            // Read into a buffer made once: growing the store to its full
            // size for each read would clear 16 KiB for a reading's few bytes.
            if (st.readBuffer.size() != kGatherBytes) st.readBuffer.resize(kGatherBytes);
            const long n = plat::ReadTtyNow(fd, st.readBuffer.data(), kGatherBytes - at);
            if (n > 0) st.gathered.insert(st.gathered.end(), st.readBuffer.begin(), st.readBuffer.begin() + n);
            if (n < 0) return false;
            empty = static_cast<std::size_t>(n) < kGatherBytes - at;
            if (first && wholeLineEnds && empty && EndsLine(st.gathered)) return true;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return empty;
        const plat::TtyEvents ev = plat::WaitTty(fd, true, st.wake.Fd(), static_cast<int>(left.count()));
        if (ev.err != 0 || ev.hangUp || ev.woken) return false;
    }
}
}  // namespace

CSerialLink::CSerialLink(bool autoStartThread) : m_autoStartThread(autoStartThread) {}

CSerialLink::~CSerialLink() {
    ClosePort();
    if (m_shared) m_shared->Detach(*m_gpibAddress);
}

void CSerialLink::SetNotifyWindow(plat::HWND wnd) {
    m_notifyWnd = wnd;
    if (m_shared) m_shared->SetNotify(*m_gpibAddress, wnd, m_port.number, m_notifyTag);
}

void CSerialLink::SetCancelFd(int fd) {
    m_cancelFd = fd;
    if (m_shared) m_shared->SetCancelFd(fd);
}

bool CSerialLink::HungUp() const { return m_shared ? m_shared->LostFor(*m_gpibAddress) : m_hungUp.load(); }

void CSerialLink::SetGpib(std::optional<unsigned> address, int readTimeoutMs) {
    if (m_shared) {
        m_shared->Detach(*m_gpibAddress);
        m_shared.reset();
        m_sharedOpen = false;
    }
    m_gpibAddress = address;
    m_gpib.reset();
    if (!address) return;
    CGpibBus::RawPort raw{[this](std::string_view bytes) { return WriteRaw(bytes); },
                          [this](std::uint8_t* dst, std::size_t max) { return ReadRaw(dst, max); },
                          [this](int ms) { WaitRaw(ms); }};
    m_gpib = std::make_unique<CGpibBus>(std::move(raw), readTimeoutMs);
}

bool CSerialLink::AttachGpib(std::shared_ptr<CGpibSharedAdapter> adapter, unsigned address, int readTimeoutMs) {
    SetGpib(std::nullopt);
    if (!adapter || !adapter->Attach(address, m_notifyWnd, m_port.number, readTimeoutMs, m_notifyTag)) return false;
    m_shared = std::move(adapter);
    m_gpibAddress = address;
    if (m_cancelFd >= 0) m_shared->SetCancelFd(m_cancelFd);
    return true;
}

std::optional<CSerialLink::GpibQuery> CSerialLink::GpibQueryStart() const {
    if (!m_shared) return std::nullopt;
    const auto start = m_shared->QueryStart(*m_gpibAddress);
    if (!start) return std::nullopt;
    return GpibQuery{start->first, start->second};
}

std::string CSerialLink::GpibAdapterVersion() const {
    if (m_shared) return m_shared->Version();
    return m_gpib ? m_gpib->Version() : std::string();
}

std::uint64_t CSerialLink::GpibStrayLines() const {
    if (m_shared) return m_shared->StrayLines();
    return m_gpib ? m_gpib->StrayLines() : 0;
}

bool CSerialLink::SharedOpen(const PortId& port) {
    if (m_sharedOpen) ClosePort();
    SetError(PortError::None, {});
    m_port = port;
    m_dcb = {};
    m_shared->SetNotify(*m_gpibAddress, m_notifyWnd, m_port.number, m_notifyTag);
    std::string error;
    PortError reason = PortError::None;
    if (!m_shared->Open(*m_gpibAddress, port, error, reason)) {
        SetError(reason == PortError::None ? PortError::Other : reason, error);
        return false;
    }
    m_sharedOpen = true;
    return true;
}

void CSerialLink::SetError(PortError reason, const std::string& text) {
    m_lastError = reason;
    m_lastErrorText = text;
}

void CSerialLink::SetPortError() {
    if (IsNetwork()) {
        SetError(m_socket.Error() == PortError::None ? PortError::Other : m_socket.Error(),
                 m_socket.Detail().empty() ? "the connection failed" : m_socket.Detail());
        // "Nothing listens on ... (connection refused)." as a sentence.
        if (!m_lastErrorText.empty()) m_lastErrorText[0] = static_cast<char>(std::toupper(m_lastErrorText[0]));
        m_lastErrorText += '.';
        if (plat::TraceOn()) TraceLink(m_port.Label() + ": " + m_lastErrorText);
        return;
    }
    SetError(m_serial.Error(), m_serial.Detail().empty() ? plat::PortErrorText(m_serial.Error(), m_serial.Errno())
                                                         : m_serial.Detail());
    // A COMn whose instrument is away falls back on the fixed table: the
    // table's device is not what the user is missing.
    if (m_lastError == PortError::NotFound)
        if (std::string why = WhyComNotPresent(m_port); !why.empty()) m_lastErrorText = std::move(why);
    if (plat::TraceOn()) TraceLink(m_port.Label() + ": errno " + std::to_string(m_serial.Errno()) + ", " + m_lastErrorText);
}

bool CSerialLink::OpenPort(const PortId& port) {
    OpenStep step = BeginOpen(port);
    while (step == OpenStep::Pending) step = ContinueOpen(plat::TcpSocket::kConnectLimitMs);
    return step == OpenStep::Opened;
}

CSerialLink::OpenStep CSerialLink::BeginOpen(const PortId& port) {
    // The shared adapter's port is opened at once (a connection within its limit).
    if (m_shared) return SharedOpen(port) ? OpenStep::Opened : OpenStep::Failed;
    if (m_handle >= 0 || m_socket.Connecting()) ClosePort();
    SetError(PortError::None, {});
    m_hungUp = false;
    DropAhead();
    m_port = port;
    m_dcb = {};
    if (m_gpib) m_gpib->Opened();

    if (IsNetwork()) {
        TraceLink("connecting to " + m_port.Name());
        if (m_socket.Begin(m_port.host, m_port.tcpPort) == plat::TcpSocket::Step::Pending)
            return ContinueOpen(0);
        SetPortError();
        ClosePort();
        return OpenStep::Failed;
    }
    if (m_port.devicePath.empty()) {
        SetError(PortError::NotFound, "No device is assigned to the name \"" + m_port.Name() + "\".");
        TraceLink(m_lastErrorText);
        return OpenStep::Failed;
    }
    // The tty's VMIN makes poll report input only once this many bytes wait.
    if (!m_serial.Open(m_port.devicePath, std::min<std::uint32_t>(m_notifyThreshold, 255))) {
        SetPortError();
        ClosePort();
        return OpenStep::Failed;
    }
    m_handle = m_serial.Fd();
    TraceLink(std::string("opened ") + m_port.Label() + ", fd " + std::to_string(m_handle));
    return StartWorker() ? OpenStep::Opened : OpenStep::Failed;
}

CSerialLink::OpenStep CSerialLink::ContinueOpen(int waitMs) {
    if (m_shared) return IsOpen() ? OpenStep::Opened : OpenStep::Failed;
    if (m_handle >= 0) return OpenStep::Opened;
    if (!IsNetwork() || !m_socket.Connecting()) {
        if (m_lastError == PortError::None) SetError(PortError::Other, "The port is not being opened.");
        return OpenStep::Failed;
    }
    switch (m_socket.Continue(waitMs, m_cancelFd)) {
    case plat::TcpSocket::Step::Pending: return OpenStep::Pending;
    case plat::TcpSocket::Step::Failed:
        SetPortError();
        ClosePort();
        return OpenStep::Failed;
    case plat::TcpSocket::Step::Connected: break;
    }
    m_handle = m_socket.Fd();
    TraceLink("connected to " + m_port.Name() + ", fd " + std::to_string(m_handle));
    return StartWorker() ? OpenStep::Opened : OpenStep::Failed;
}

bool CSerialLink::StartWorker() {
    if (!m_autoStartThread) return true;

    if (!m_worker) {
        m_running = true;
        auto worker = std::make_unique<Worker>();
        std::shared_ptr<WorkerState> state = worker->state;
        Worker* w = worker.get();
        m_worker = std::move(worker);
        try {
            w->thread = std::thread([this, state, fd = m_handle] {
                WatchLoop(fd);
                state->Release(true);
            });
            return true;
        } catch (const std::system_error& e) {
            m_worker.reset();
            SetError(PortError::Other, std::string("The port's reading thread cannot start: ") + e.what() + ".");
        }
    }
    ClosePort();
    return false;
}

void CSerialLink::StopWorker() {
    if (!m_worker) return;
    m_running = false;
    std::shared_ptr<WorkerState> state = m_worker->state;
    std::unique_lock lk(state->lock);
    state->stop = true;
    state->wake.Signal();
    // No 100 ms limit and no kill: while the worker uses this object it is in
    // poll, which the wake descriptor has just ended, or posting a message,
    // which only takes a lock for a moment; so this wait is short. Killing a
    // thread would leave the registry lock or the heap in an unknown state.
    state->cv.wait(lk, [&] { return state->released; });
    bool ended = state->ended;
    lk.unlock();
    // A worker that let go of the object but still runs is showing its set-up
    // failure message, which may wait for the user; it owns all it uses.
    if (ended)
        m_worker->thread.join();
    else
        m_worker->thread.detach();
    m_worker.reset();
}

plat::BOOL CSerialLink::ClosePort() {
    if (m_shared) {
        if (!m_sharedOpen) return 0;
        m_shared->Close(*m_gpibAddress);
        m_sharedOpen = false;
        return 1;
    }
    if (m_handle < 0 && !m_serial.IsOpen() && !m_socket.Connecting() && !m_socket.IsOpen()) {
        StopWorker();
        return 0;
    }
    if (m_serial.IsOpen()) m_serial.Purge(false, true);
    StopWorker();
    bool closed = m_serial.IsOpen() ? m_serial.Close() : m_socket.Close();
    m_handle = -1;
    DropAhead();
    TraceLink(std::string("closed ") + m_port.Label());
    return closed ? 1 : 0;
}

bool CSerialLink::SetupBuffers() {
    if (m_shared) {
        // The port was purged when it opened; another's answers are not ours to drop.
        if (!IsOpen()) return false;
        m_shared->Drop(*m_gpibAddress);
        return true;
    }
    if (m_handle < 0) return false;
    // Queue sizes and timeouts have no tty equivalent: the driver's buffers
    // stand, and a read here never blocks.
    DropAhead();
    DropGathered();
    if (m_gpib) m_gpib->Purged();
    if (IsNetwork() ? !m_socket.PurgeInput() : !m_serial.Purge(true, true)) {
        SetPortError();
        return false;
    }
    Rearm();
    return true;
}

bool CSerialLink::ConfigureLine(std::uint32_t baudRate, std::uint32_t byteSize, std::uint32_t parity,
                                std::uint32_t stopBits) {
    if (m_shared) {
        std::string error;
        if (!m_shared->ConfigureLine(baudRate, byteSize, parity, stopBits, error)) {
            SetError(PortError::Other, error);
            return false;
        }
        m_dcb = {baudRate, byteSize, parity, stopBits};
        return true;
    }
    if (m_handle < 0) return false;
    if (IsNetwork()) {
        // The instrument's own line (behind a device server) is set up there.
        m_dcb = {baudRate, byteSize, parity, stopBits};
        TraceLink(m_port.Name() + ": a network port has no line settings; " + std::to_string(baudRate) +
                  " baud is not applied");
        return true;
    }
    if (!plat::IsSupportedBaud(baudRate)) {
        SetError(PortError::Other, "The baud rate " + std::to_string(baudRate) + " is not supported.");
        return false;
    }
    if (!m_serial.SetLine(baudRate, byteSize, parity, stopBits)) {
        SetPortError();
        return false;
    }
    m_dcb = {baudRate, byteSize, parity, stopBits};
    if (plat::TraceOn())
        TraceLink(m_port.Name() + ": " + std::to_string(baudRate) + " baud, " + std::to_string(byteSize) +
                  " data bits, parity " + std::to_string(parity) + ", stop bits code " + std::to_string(stopBits));
    return true;
}

void CSerialLink::Rearm() {
    if (!m_worker) return;
    WorkerState& st = *m_worker->state;
    if (st.rxArmed.exchange(true)) return;  // already armed: the worker needs no news
    std::lock_guard g(st.lock);
    st.wake.Signal();
}

long CSerialLink::FillAhead() {
    const long n = IsNetwork() ? m_socket.Read(m_ahead.data(), m_ahead.size()) : m_serial.Read(m_ahead.data(), m_ahead.size());
    m_aheadAt = 0;
    m_aheadEnd = n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), m_ahead.size()) : 0;
    m_aheadShort = n < static_cast<long>(m_ahead.size());
    if (n > 0) m_takenSinceDrain += static_cast<std::size_t>(n);
    return n;
}

long CSerialLink::ReadInput(std::uint8_t* dst, std::size_t max, Arm arm) {
    if (m_shared) {
        const long n = m_shared->Read(*m_gpibAddress, dst, max);
        if (n < 0) SetError(PortError::Gone, "The GPIB adapter's port has gone.");
        return n;
    }
    if (m_gpib && m_handle >= 0) return m_gpib->Read(*m_gpibAddress, dst, max);
    return ReadRaw(dst, max, arm);
}

void CSerialLink::WaitRaw(int ms) {
    if (m_handle >= 0) plat::WaitTty(m_handle, true, -1, ms);
}

long CSerialLink::ReadRaw(std::uint8_t* dst, std::size_t max, Arm arm) {
    if (m_handle < 0) {
        SetError(PortError::Other, "The port is not open.");
        return -1;
    }
    std::unique_lock<std::mutex> reads;
    if (m_worker) reads = std::unique_lock(m_worker->state->readLock);
    std::size_t got = 0;
    while (got < max) {
        if (m_aheadAt == m_aheadEnd && TakeGathered()) continue;
        if (m_aheadAt == m_aheadEnd) {
            // A short read emptied the driver's queue: asking again now
            // would only cost a call; newer bytes bring a notification.
            if (m_aheadShort && got > 0) break;
            // A worker that watches the line takes up and tells of whatever
            // the driver holds now: an owner that reads on to an empty read
            // would only find the queue the worker just read empty.
            if (arm == Arm::AtEmptyRead && WorkerWatches()) {
                m_aheadShort = true;
                break;
            }
            const long n = FillAhead();
            if (n < 0) {
                if (got > 0) break;  // the error stays and is reported by the next read
                SetPortError();
                return -1;
            }
            if (n == 0) break;
        }
        const std::size_t take = std::min(max - got, m_aheadEnd - m_aheadAt);
        std::memcpy(dst + got, m_ahead.data() + m_aheadAt, take);
        m_aheadAt += take;
        got += take;
    }
    // Everything taken is handed out and the driver's queue was empty at the
    // last read: the queue is drained, so bytes arriving from now on must
    // bring the next notification (poll is level-triggered, none is lost).
    if (m_aheadAt == m_aheadEnd && m_aheadShort) {
        // Half a read or more came since the queue last ran empty: the
        // driver's queue (about 4 KiB on a tty) was filling. A drain that
        // brought nothing says nothing of the line's pace.
        if (m_takenSinceDrain > 0) m_lineBusy = m_takenSinceDrain >= m_ahead.size() / 2;
        m_takenSinceDrain = 0;
        if (arm == Arm::AtShortRead || got == 0) Rearm();
    }
    return static_cast<long>(got);
}

bool CSerialLink::WorkerWatches() const { return m_worker && m_worker->state->rxArmed.load(); }

bool CSerialLink::TakeGathered() {
    if (!m_worker) return false;
    std::vector<std::uint8_t>& gathered = m_worker->state->gathered;
    if (gathered.empty()) return false;
    const std::size_t n = std::min(gathered.size(), m_ahead.size());
    std::memcpy(m_ahead.data(), gathered.data(), n);
    gathered.erase(gathered.begin(), gathered.begin() + static_cast<std::ptrdiff_t>(n));
    m_aheadAt = 0;
    m_aheadEnd = n;
    // The driver may hold more: it is asked before the queue counts as drained.
    m_aheadShort = false;
    m_takenSinceDrain += n;
    return true;
}

void CSerialLink::DropGathered() {
    if (!m_worker) return;
    std::lock_guard g(m_worker->state->readLock);
    m_worker->state->gathered.clear();
}

std::size_t CSerialLink::InputQueueBytes() const {
    if (m_shared) return m_shared->Pending(*m_gpibAddress);
    std::size_t gathered = 0;
    if (m_worker) {
        std::lock_guard g(m_worker->state->readLock);
        gathered = m_worker->state->gathered.size();
    }
    const std::size_t gpib = m_gpib ? m_gpib->Pending(*m_gpibAddress) : 0;
    return gpib + (m_aheadEnd - m_aheadAt) + gathered + (IsNetwork() ? m_socket.InputBytes() : m_serial.InputBytes());
}

void CSerialLink::PurgeInput() {
    if (m_shared) {
        m_shared->Drop(*m_gpibAddress);
        return;
    }
    if (m_handle < 0) return;
    DropAhead();
    DropGathered();
    if (m_gpib) m_gpib->Purged();
    if (IsNetwork())
        m_socket.PurgeInput();
    else
        m_serial.Purge(true, false);
    Rearm();
}

bool CSerialLink::WriteOutput(std::string_view bytes) { return WriteCommand(bytes, false); }

bool CSerialLink::WriteCommand(std::string_view bytes, bool query) {
    if (m_shared) {
        std::string error;
        if (m_shared->Send(*m_gpibAddress, bytes, query, error)) return true;
        SetError(HungUp() ? PortError::Gone : PortError::Other, error);
        return false;
    }
    if (m_gpib && m_handle >= 0) {
        SetError(PortError::None, {});
        if (m_gpib->Send(*m_gpibAddress, bytes, query)) return true;
        if (m_lastError == PortError::None) SetError(PortError::Other, "The GPIB adapter took no command.");
        return false;
    }
    return WriteRaw(bytes);
}

bool CSerialLink::WriteRaw(std::string_view bytes) {
    if (m_handle < 0) {
        SetError(PortError::Other, "The port is not open.");
        return false;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (IsNetwork() ? m_socket.Write(data, bytes.size(), kWriteTimeoutMs)
                    : m_serial.Write(data, bytes.size(), kWriteTimeoutMs))
        return true;
    SetPortError();
    return false;
}

bool CSerialLink::ClearDtr() {
    if (m_shared) return m_shared->ClearDtr();
    if (m_handle < 0 || IsNetwork()) return false;  // a connection has no modem lines
    switch (m_serial.ClearDtr()) {
    case plat::ModemResult::Done: return true;
    case plat::ModemResult::Unsupported: return false;
    case plat::ModemResult::Failed: SetPortError(); return false;
    }
    return false;
}

bool CSerialLink::IsOpen() const { return m_shared ? m_sharedOpen && m_shared->IsOpenFor(*m_gpibAddress) : m_handle >= 0; }

void CSerialLink::Post(plat::UINT msg, plat::LPARAM lParam) const {
    if (plat::IsWindow(m_notifyWnd)) plat::PostMessage(m_notifyWnd, msg, m_port.number, lParam);
}

// Waits in poll on the tty and the wake descriptor, with no timeout. Only
// received bytes and hang-ups can be waited for this way; modem lines, breaks,
// line errors and an empty output queue would need blocking ioctls and are not
// watched.
std::uint32_t CSerialLink::WatchLoop(int fd) {
    std::shared_ptr<WorkerState> st = m_worker ? m_worker->state : nullptr;
    if (!st) return 1;

    int err = 0;
    int line = 0;
    bool ready;
    {
        std::lock_guard g(st->lock);
        line = __LINE__ + 1;
        ready = st->stop || (st->wake.Create(err) && plat::IsPollable(fd, err));
    }
    if (!ready) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "%s(%d) : COM%d Call WINAPI SetCommMask(%x, %x) Fail, thread work invalid! GetLastError() = %d;",
                      __FILE__, line, static_cast<int>(m_port.number), static_cast<unsigned>(fd),
                      kWatchedEvents, err);
        // The box may wait for the user; the object may be closed meanwhile.
        st->Release(false);
        plat::MessageBox(0, text, "Class CSerialLink", plat::MB_OK);
        return 1;
    }

    // Nothing was posted yet: the line counts as quiet. (The steady clock
    // starts near boot, so "long ago" cannot be its zero.)
    std::optional<std::chrono::steady_clock::time_point> lastPost;
    while (m_running) {
        plat::TtyEvents ev = plat::WaitTty(fd, st->rxArmed.load(), st->wake.Fd());
        if (!m_running) break;
        if (ev.err != 0) {  // the wait cannot be made; trying again would spin
            TraceLink(m_port.Name() + ": the wait failed, errno " + std::to_string(ev.err) + "; the worker ends");
            break;
        }
        if (ev.woken) st->wake.Clear();
        if (ev.hangUp) {
            // Unplugged or the other end closed: the owner handles it as a
            // removal. A hung-up line stays readable, so waiting on would spin.
            m_hungUp = true;
            TraceLink(m_port.Name() + ": the line hung up; reported as a removal");
            if (plat::IsWindow(m_notifyWnd))
                plat::PostMessage(m_notifyWnd, plat::WM_DEVICECHANGE, plat::DBT_DEVICEREMOVECOMPLETE, 0);
            break;
        }
        // poll is level-triggered: one notification, then silence until the
        // queue has been read empty (by the owner, or by the gathering below).
        if (ev.input && st->rxArmed.exchange(false)) {
            // An owner that asked for it gets the bytes of a short while in
            // one notification; they are taken off the driver meanwhile, and
            // a stop or a hang-up cuts the wait short.
            bool drained = false;
            if (const unsigned delay = m_notifyDelayMs.load(); delay > 0 && !m_lineBusy.load()) {
                const bool quiet = !lastPost || std::chrono::steady_clock::now() - *lastPost >=
                                                    std::chrono::milliseconds(std::uint64_t{delay} * kQuietDelays);
                drained = Gather(*st, fd, delay, quiet);
            }
            // The worker itself read the driver's queue empty: what arrives
            // next is news for the owner whether or not it has read yet, so
            // the watch stays on and no re-arm has to wake this thread
            // (every read of the driver holds the read lock, so the order
            // of the bytes is kept). Otherwise the owner drains the driver
            // and re-arms the watch.
            if (drained) st->rxArmed = true;
            Post(WM_COMM_RECEIVE, m_notifyTag);
            lastPost = std::chrono::steady_clock::now();
        }
    }
    return 0;
}
