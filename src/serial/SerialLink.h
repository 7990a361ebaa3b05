// One serial port watched by a worker thread that posts notification messages
// to an owner window. The owner reads the received bytes itself, on its own
// thread, when WM_COMM_RECEIVE arrives.
//
// The object and its owner live on the owner's (UI) thread; the worker only
// waits for input and posts WM_COMM_RECEIVE, or a device removal on hang-up.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SerialPort.h"
#include "platform/TcpSocket.h"
#include "platform/Types.h"
#include "serial/PortId.h"

class CGpibBus;
class CGpibSharedAdapter;

// The receive notification; wParam is the port number.
constexpr plat::UINT WM_COMM_RECEIVE = plat::WM_USER + 618;  // 0x066A

constexpr std::uint32_t NOPARITY = 0;
constexpr std::uint32_t ODDPARITY = 1;
constexpr std::uint32_t EVENPARITY = 2;
constexpr std::uint32_t ONESTOPBIT = 0;
constexpr std::uint32_t TWOSTOPBITS = 2;

// Why an open or a read failed, in the words a user needs.
using PortError = plat::PortError;

// Line settings as last written to the driver.
struct LineSettings {
    std::uint32_t BaudRate = 0;
    std::uint32_t ByteSize = 0;
    std::uint32_t Parity = 0;
    std::uint32_t StopBits = 0;
};

class CSerialLink {
public:
    // Without autoStartThread no worker runs: the owner reads when it likes.
    explicit CSerialLink(bool autoStartThread = true);
    virtual ~CSerialLink();
    CSerialLink(const CSerialLink&) = delete;
    CSerialLink& operator=(const CSerialLink&) = delete;

    // Where notifications go, and how many bytes must wait before one is
    // posted (the tty's VMIN, at most 255; taken at OpenPort).
    void SetNotifyWindow(plat::HWND wnd);
    // WM_COMM_RECEIVE's lParam: which of the window's links the bytes are on.
    void SetNotifyTag(plat::LPARAM tag) { m_notifyTag = tag; }
    plat::HWND NotifyWindow() const { return m_notifyWnd; }
    void SetNotifyThreshold(std::uint32_t bytes) { m_notifyThreshold = bytes; }
    // How long the worker lets bytes gather after the first before it
    // notifies (0, the default: at once). A window that draws at most once a
    // frame gains nothing from a notification per line. A line so busy that
    // half the link's read or more came between two empty queues is not
    // held: the driver's queue is small, and waiting would stall the sender.
    // Nor is a line that was quiet for five such delays and whose first bytes
    // end at a line end: a slow instrument's lone reading goes on at once.
    void SetNotifyDelay(unsigned ms) { m_notifyDelayMs = ms; }

    // Stops the worker (it is woken and joined, never killed) and closes the
    // port, restoring the line settings it had. Returns FALSE on a closed object.
    plat::BOOL ClosePort();
    // Opens the port's device for exclusive use, raw, and starts the worker.
    // A network port is connected to instead, within
    // plat::TcpSocket::kConnectLimitMs. An open object is closed first. On
    // failure the object is closed and LastError/LastErrorText say why.
    bool OpenPort(const PortId& port);
    // The same in steps, for a caller that must not wait (looking for a lost
    // port): a serial port opens at once; a network connection is begun, and
    // ContinueOpen looks at it again, waiting at most waitMs.
    enum class OpenStep { Opened, Pending, Failed };
    OpenStep BeginOpen(const PortId& port);
    OpenStep ContinueOpen(int waitMs);
    // A descriptor that, once readable, ends a connection being made (a
    // recorder's Ctrl+C); -1: none.
    void SetCancelFd(int fd);
    // An instrument on GPIB behind a Prologix-style adapter on this port (a
    // GPIB-USB adapter, or the adapter's Ethernet model on a network port):
    // the adapter is set up as a controller before the first command after
    // each opening, commands go to the instrument at `address` (0 to 30),
    // and only its answers are read. readTimeoutMs: how long the adapter
    // waits for an answer (CGpibAdapter::ReadTimeoutMs of the query's
    // timeout). Nothing: the port is the instrument's own line. Set while closed.
    void SetGpib(std::optional<unsigned> address, int readTimeoutMs = 1000);
    std::optional<unsigned> GpibAddress() const { return m_gpibAddress; }
    // The instrument at `address` behind an adapter that other instruments
    // share (CGpibAdapters::On gives the adapter of a port): this link is
    // its part of the adapter's port. Opening it opens the port unless
    // another instrument has it open, and closing it closes the port only
    // when no other has it open; a purge drops only this instrument's
    // answers; reading gives them, as the adapter's thread has sorted them
    // out, and the notifications come from that thread. The port's loss
    // is every instrument's. False when the address is taken on that
    // adapter. Set while closed; a SetGpib ends it.
    bool AttachGpib(std::shared_ptr<CGpibSharedAdapter> adapter, unsigned address, int readTimeoutMs = 1000);
    bool SharesGpibAdapter() const { return m_shared != nullptr; }
    // Behind a shared adapter, when the query in flight went to the
    // instrument, or that it waits for another instrument's read; none
    // when nothing is in flight, or the adapter is the link's own.
    struct GpibQuery {
        std::chrono::steady_clock::time_point at;
        bool waiting;  // it still waits for the adapter (at is now)
    };
    std::optional<GpibQuery> GpibQueryStart() const;
    // The adapter's answer to ++ver since the last opening (empty before the
    // first command, or when it said nothing).
    std::string GpibAdapterVersion() const;
    // Lines the adapter sent while nothing was read (skipped).
    std::uint64_t GpibStrayLines() const;
    // Empties both queues (queue sizes have no tty equivalent and are not set).
    bool SetupBuffers();
    // Baud rate (the standard rates and 14400, 28800, 56000, 128000, 256000),
    // byte size 5..8, parity, stop bits; every other setting stays as the driver has it.
    // A network port has no line settings: they are kept as given, and not applied.
    bool ConfigureLine(std::uint32_t baudRate, std::uint32_t byteSize, std::uint32_t parity, std::uint32_t stopBits);

    // Which read of a drained queue lets the worker post the next
    // WM_COMM_RECEIVE: any that returns fewer than asked for (an owner that
    // may stop there), or only one that finds nothing. An owner that reads on
    // past a short read takes the second: arming at every short read of a
    // flood would have the worker post a notification for each while the
    // owner is still reading, and they would pile up in its queue. With the
    // second, a read while the worker watches the line (it read the queue
    // empty itself) hands out what the worker gathered and leaves the driver
    // to it: newer bytes bring a notification of their own.
    enum class Arm { AtShortRead, AtEmptyRead };
    // Owner side. Reads at most `max` waiting bytes without blocking, in
    // arrival order. Returns the count read; 0 means the input queue is empty,
    // and from then on the worker may post the next WM_COMM_RECEIVE (so does,
    // unless told otherwise, any read that returns fewer than `max`). -1 on a
    // read error (see LastError), once the bytes read before it have been
    // handed out.
    long ReadInput(std::uint8_t* dst, std::size_t max, Arm arm = Arm::AtShortRead);
    // Bytes waiting: the driver's input queue and what the link has taken
    // from it but not handed out yet (the driver's part is 0 when unknown).
    std::size_t InputQueueBytes() const;
    // Discards the driver's input and what the link holds of it.
    void PurgeInput();
    // Sends bytes to the instrument (a command with its line end), from the
    // owner's thread. A full output queue is waited for at most
    // kWriteTimeoutMs, as a port's write timeout would. False with
    // LastError set when the port refused them or the time ran out.
    static constexpr int kWriteTimeoutMs = 1000;
    bool WriteOutput(std::string_view bytes);
    // The same for a command of an instrument's talk: `query` says its answer
    // is to be read (behind a GPIB adapter: it is asked for).
    bool WriteCommand(std::string_view bytes, bool query);
    // Clears DTR; false where the line has no modem control (a pty), which is not a fault.
    bool ClearDtr();
    bool IsOpen() const;
    // The open port's descriptor, for an owner with a poll loop of its own
    // that waits on it beside the notifications (readable: bytes wait, or
    // the line has ended): a reading then reaches it without the worker's
    // hop, which counts for an instrument asked as fast as it answers. -1
    // while closed.
    int InputFd() const { return m_handle; }
    PortError LastError() const { return m_lastError; }
    // The reason of the last failure, as a sentence for a message box.
    const std::string& LastErrorText() const { return m_lastErrorText; }
    // The port of the last OpenPort.
    const PortId& Port() const { return m_port; }
    std::uint32_t PortNumber() const { return m_port.number; }
    const std::string& DevicePath() const { return m_port.devicePath; }
    // The line settings last written to the driver.
    const LineSettings& Line() const { return m_dcb; }
    // Whether a worker thread exists (it may have ended on its own after a
    // hang-up or a failed set-up; ClosePort clears it).
    bool HasWorker() const { return m_worker != nullptr; }
    bool IsWorkerRunning() const { return m_running; }
    // Whether the worker saw the line hang up since the last OpenPort (it has
    // then reported a removal and ended). The device may still be listed.
    bool HungUp() const;

protected:
    // The worker's loop on descriptor `fd`: waits in poll on it and the wake
    // descriptor, posts the notifications, and returns when told to stop or
    // when the line hangs up.
    virtual std::uint32_t WatchLoop(int fd);

private:
    void Post(plat::UINT msg, plat::LPARAM lParam) const;
    void SetError(PortError reason, const std::string& text);
    void SetPortError();
    bool StartWorker();
    bool IsNetwork() const { return m_port.IsNetwork(); }
    void StopWorker();
    void Rearm();
    // Forgets the bytes taken ahead (a purge, a close).
    void DropAhead() {
        m_aheadAt = m_aheadEnd = 0;
        m_aheadShort = true;
        m_takenSinceDrain = 0;
        m_lineBusy = false;
    }
    // Takes the driver's next bytes into m_ahead; the count, or -1.
    long FillAhead();
    // The port's own bytes, beneath a GPIB adapter's protocol when there is one.
    long ReadRaw(std::uint8_t* dst, std::size_t max, Arm arm = Arm::AtShortRead);
    bool WriteRaw(std::string_view bytes);
    void WaitRaw(int ms);
    // Moves bytes the worker gathered into an empty m_ahead; false when none
    // wait. The caller holds the worker's read lock.
    bool TakeGathered();
    // The worker waits for the line's next bytes and will post when they come.
    bool WorkerWatches() const;
    void DropGathered();

    PortId m_port;
    int m_handle = -1;  // tty descriptor, -1 when closed
    LineSettings m_dcb;
    plat::HWND m_notifyWnd = 0;
    plat::LPARAM m_notifyTag = 0;
    std::uint32_t m_notifyThreshold = 0;
    std::atomic<unsigned> m_notifyDelayMs{0};
    std::atomic<bool> m_running{false};
    const bool m_autoStartThread;
    PortError m_lastError = PortError::None;
    std::string m_lastErrorText;
    std::atomic<bool> m_hungUp{false};
    plat::SerialPort m_serial;
    plat::TcpSocket m_socket;  // a network port's connection, in m_serial's place
    int m_cancelFd = -1;
    // The owner of the adapter's port, when the instrument is on GPIB behind one.
    std::optional<unsigned> m_gpibAddress;
    std::unique_ptr<CGpibBus> m_gpib;
    // An adapter shared with other instruments, and whether this link has its part open.
    std::shared_ptr<CGpibSharedAdapter> m_shared;
    bool m_sharedOpen = false;
    bool SharedOpen(const PortId& port);
    // The driver's bytes are taken in reads of up to this many and handed
    // out in the owner's smaller pieces: one system call serves many.
    static constexpr std::size_t kAheadBytes = 4096;
    std::array<std::uint8_t, kAheadBytes> m_ahead{};
    std::size_t m_aheadAt = 0;   // next byte to hand out
    std::size_t m_aheadEnd = 0;  // end of the bytes taken; never above kAheadBytes
    // The last read of the driver got less than it asked for: its queue was
    // empty then, so once m_ahead is handed out the queue counts as drained.
    bool m_aheadShort = true;
    // Bytes taken from the driver since its queue last ran empty, and
    // whether the last such run of reads that brought any took half of
    // m_ahead or more (the worker reads it when it notifies).
    std::size_t m_takenSinceDrain = 0;
    std::atomic<bool> m_lineBusy{false};
    // Worker thread, its wake descriptor and the receive re-arm flag.
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};
