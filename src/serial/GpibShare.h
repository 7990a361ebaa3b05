// One GPIB adapter shared by several instruments: the adapter's port is
// opened once (exclusive, as every port) and owned here, and each instrument
// behind it attaches by its GPIB address. Their commands go out one read at
// a time: a message waits while another instrument's answer is being read,
// the adapter's address is switched only when the next message is for
// another instrument, and each answer goes to the instrument that was asked.
// Lines the adapter sends while nothing is read are skipped and counted.
//
// A thread of the adapter's own waits on the port: it sorts what comes in,
// ends reads that bring nothing, sends what waited for them, and posts
// WM_COMM_RECEIVE to the instrument whose answer came (a removal to all of
// them when the port goes). Each instrument's link (CSerialLink::AttachGpib)
// sends, reads its answers and opens or closes its part from its own thread.
//
// The port stays open while any instrument has it open. When it goes (an
// unplug, a reset connection), it is gone for every instrument on it; the
// first that finds it back opens it again, and the others join that opening.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/SerialPort.h"
#include "platform/TtyWait.h"
#include "platform/Types.h"
#include "serial/GpibAdapter.h"
#include "serial/PortId.h"

class CSerialLink;

class CGpibSharedAdapter {
public:
    using Clock = std::chrono::steady_clock;
    // How long the adapter's answer to ++ver is waited for at its set-up.
    static constexpr int kVersionWaitMs = 500;

    CGpibSharedAdapter();
    ~CGpibSharedAdapter();
    CGpibSharedAdapter(const CGpibSharedAdapter&) = delete;
    CGpibSharedAdapter& operator=(const CGpibSharedAdapter&) = delete;

    // An instrument at `address` (0 to 30) takes part; its answers and the
    // port's removal are posted to `notify` (wParam: portNumber). The
    // adapter's read timeout is the longest its instruments ask for.
    // False when another instrument has that address on this adapter.
    bool Attach(unsigned address, plat::HWND notify, std::uint32_t portNumber, int readTimeoutMs);
    void Detach(unsigned address);
    void SetNotify(unsigned address, plat::HWND notify, std::uint32_t portNumber);
    // A descriptor that ends a connection being made when readable (Ctrl+C).
    void SetCancelFd(int fd);

    // The instrument at `address` opens its part: the port is opened (and
    // purged) unless it is open already, and the instrument joins that
    // opening. False with the reason in `error` (the port's own words).
    bool Open(unsigned address, const PortId& port, std::string& error, plat::PortError& reason);
    // The line settings, applied once an opening (the first instrument's).
    bool ConfigureLine(std::uint32_t baud, std::uint32_t byteSize, std::uint32_t parity, std::uint32_t stopBits,
                       std::string& error);
    bool ClearDtr();
    // The instrument closes its part; the port closes when none has it open.
    void Close(unsigned address);
    // Whether the instrument's part is open on a port that has not gone.
    bool IsOpenFor(unsigned address) const;
    // Whether the opening the instrument joined has gone (unplug, reset).
    bool LostFor(unsigned address) const;

    // A command with its line end for the instrument; `query`: its answer
    // is read. The adapter is set up first after each opening. False when
    // the port refused it or has gone.
    bool Send(unsigned address, std::string_view command, bool query, std::string& error);
    // The instrument's answers, at most max bytes: the count, 0 when none
    // wait, -1 when its port has gone and nothing of it is left.
    long Read(unsigned address, std::uint8_t* dst, std::size_t max);
    std::size_t Pending(unsigned address) const;
    // Forgets the instrument's answers not handed out (never another's bytes).
    void Drop(unsigned address);
    // When the instrument's last query went to it, or (second: true) now
    // while it still waits for the adapter (another instrument's read is
    // under way); none before its first query of the opening.
    std::optional<std::pair<Clock::time_point, bool>> QueryStart(unsigned address) const;

    std::string Version() const;
    std::uint64_t StrayLines() const;
    // The attached instruments' addresses.
    std::size_t Instruments() const;

private:
    struct Member {
        plat::HWND notify = 0;
        std::uint32_t portNumber = 0;
        int readTimeoutMs = 1000;
        std::uint64_t openedOn = 0;  // the opening it has open, 0: closed
        std::string answers;         // sorted out, not yet read
        bool queryWaiting = false;   // its query waits for the adapter
        std::optional<Clock::time_point> queryOut;  // when its query in flight went out
    };
    void Run();
    // With m_lock held: what may go now is written; false when the write failed.
    bool FlushLocked(Clock::time_point now);
    // With m_lock held: the adapter's answers to their members; the members
    // that got some are added to `news`.
    void SortLocked(std::map<unsigned, Member*>& news);
    // With m_lock held: the port has gone for every member of this opening.
    void LoseLocked();
    void StartThread();
    void Wake();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;  // the version came, or the port went
    std::unique_ptr<CSerialLink> m_link;
    CGpibAdapter m_adapter;
    std::map<unsigned, Member> m_members;
    std::uint64_t m_opening = 0;  // counts the port's openings
    bool m_alive = false;         // the current opening has not gone
    bool m_lineSet = false;       // the current opening's line settings are made
    Clock::time_point m_versionUntil{};  // the answer to ++ver is waited for until then
    bool m_stop = false;
    plat::WakeEvent m_wake;
    std::thread m_thread;
};

// The adapters one program shares, each known by its port: the owners ask
// for "the adapter on this port", and every instrument on it gets the same.
class CGpibAdapters {
public:
    // The same port is the same device (its links followed), or the same
    // network address.
    static std::string Key(const PortId& port);
    std::shared_ptr<CGpibSharedAdapter> On(const PortId& port);

private:
    std::mutex m_lock;
    std::map<std::string, std::weak_ptr<CGpibSharedAdapter>> m_adapters;
};
