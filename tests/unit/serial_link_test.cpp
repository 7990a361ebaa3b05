// CSerialLink on real pseudo-terminals: open and close, exclusive use, raw line
// settings, receive notifications (one per burst until drained), hang-up,
// shutdown of the worker and its set-up failure.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <regex>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "PtyPair.h"
#include "TempDir.h"
#include "Wait.h"
#include "platform/Prompter.h"
#include "serial/SerialLink.h"

using namespace std::chrono_literals;

namespace {


// A port folder with the pty linked as com<n>, and a link object aimed at it
// that notifies a recorder window.
struct Bench {
    TempDir dir;
    ScopedEnv ports{"QUILLON_PORTS", dir.path().string()};
    PtyPair pty;
    MessageRecorder rec;

    PortId port;

    explicit Bench(unsigned n = 7) {
        pty.LinkAs(dir / ("com" + std::to_string(n)));
        port = ResolvePort("COM" + std::to_string(n));
    }
    void Aim(CSerialLink& link) { link.SetNotifyWindow(rec.hwnd()); }
};

std::string Drain(CSerialLink& link) {
    std::string got;
    std::uint8_t buf[100];
    for (;;) {
        long n = link.ReadInput(buf, sizeof buf);
        EXPECT_GE(n, 0);
        if (n <= 0) return got;
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
}

// Reads until `want` bytes have come, each read after a receive notification.
std::string ReceiveBytes(Bench& b, CSerialLink& link, size_t want) {
    std::string got;
    while (got.size() < want) {
        if (!b.rec.WaitFor(WM_COMM_RECEIVE, kWait)) break;
        got += Drain(link);
    }
    return got;
}

// Tells when its worker has left WatchLoop and how much CPU it used.
class WatchedLink : public CSerialLink {
public:
    ~WatchedLink() override { ClosePort(); }
    bool WaitEnded(std::chrono::milliseconds timeout) {
        std::unique_lock g(m_lock);
        return m_cv.wait_for(g, timeout, [&] { return m_ended; });
    }
    void ResetEnded() {
        std::lock_guard g(m_lock);
        m_ended = false;
    }
    bool Ended() {
        std::lock_guard g(m_lock);
        return m_ended;
    }
    // When set, the worker is handed this descriptor instead of the port's.
    int m_workerHandle = -1;

    double WorkerCpu() {
        std::lock_guard g(m_lock);
        return m_cpu;
    }

protected:
    std::uint32_t WatchLoop(int fd) override {
        std::uint32_t rc = CSerialLink::WatchLoop(m_workerHandle >= 0 ? m_workerHandle : fd);
        {
            std::lock_guard g(m_lock);
            m_ended = true;
            m_cpu = ThisThreadCpuSeconds();
        }
        m_cv.notify_all();
        return rc;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_ended = false;
    double m_cpu = 0;
};

class RecordingPrompter : public plat::IPrompter {
public:
    RecordingPrompter() { plat::SetPrompter(this); }
    ~RecordingPrompter() override { plat::SetPrompter(nullptr); }
    int MessageBox(plat::HWND owner, const std::string& text, const std::string& caption, plat::UINT) override {
        {
            std::lock_guard g(m_lock);
            m_shown.push_back({owner, text, caption});
        }
        m_cv.notify_all();
        return plat::IDOK;
    }
    std::optional<std::string> OpenFile(plat::HWND, const std::string&) override { return std::nullopt; }
    struct Shown {
        plat::HWND owner;
        std::string text, caption;
    };
    std::optional<Shown> WaitShown(std::chrono::milliseconds timeout) {
        std::unique_lock g(m_lock);
        if (!m_cv.wait_for(g, timeout, [&] { return !m_shown.empty(); })) return std::nullopt;
        return m_shown.front();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<Shown> m_shown;
};

}  // namespace

TEST(SerialLink, OpensThroughTheComLinkAndCloses) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port)) << link.LastErrorText();
    EXPECT_TRUE(link.IsOpen());
        EXPECT_TRUE(link.HasWorker());
    EXPECT_TRUE(link.IsWorkerRunning());
    EXPECT_EQ(link.DevicePath(), (b.dir / "com7").string());

    EXPECT_EQ(link.ClosePort(), 1);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.HasWorker());
    EXPECT_FALSE(link.IsWorkerRunning());
    // Closing a closed object does nothing.
    EXPECT_EQ(link.ClosePort(), 0);
    EXPECT_FALSE(link.HasWorker());
}

TEST(SerialLink, OpenFailuresNameTheReasonAndLeaveTheObjectClosed) {
    TempDir dir;
    ScopedEnv ports("QUILLON_PORTS", dir.path().string());
    std::filesystem::create_symlink("/dev/pts/no-such-pty", dir / "com3");
    WriteWholeFile(dir / "plain.txt", "not a tty");
    PtyPair held;
    held.LinkAs(dir / "com4");
    CSerialLink holder;
    ASSERT_TRUE(holder.OpenPort(ResolvePort("COM4"))) << holder.LastErrorText();

    struct Case {
        std::string name;
        PortError why;
        std::string text;
    };
    const Case cases[] = {
        {"\\\\.\\COM3", PortError::NotFound, "does not exist"},                   // dangling link
        {"/dev/no-such-tty", PortError::NotFound, "does not exist"},              // a path as it stands
        {"LPT1", PortError::NotFound, "No device is assigned"},                   // no COM name
        {(dir / "plain.txt").string(), PortError::NotSerial, "not a serial port"},
        {"\\\\.\\COM4", PortError::Busy, "in use by another program"},            // held, also as root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSerialLink link;
        EXPECT_FALSE(link.OpenPort(ResolvePort(c.name)));
        EXPECT_EQ(link.LastError(), c.why);
        EXPECT_NE(link.LastErrorText().find(c.text), std::string::npos) << link.LastErrorText();
        EXPECT_FALSE(link.IsOpen());
        EXPECT_FALSE(link.HasWorker());
    }
}

TEST(SerialLink, SecondOpenIsBusyUntilTheFirstCloses) {
    Bench b;
    CSerialLink first, second;
    b.Aim(first);
    b.Aim(second);
    ASSERT_TRUE(first.OpenPort(b.port)) << first.LastErrorText();
    EXPECT_FALSE(second.OpenPort(b.port));
    EXPECT_EQ(second.LastError(), PortError::Busy);

    // The failed attempt must not have spoilt the holder's exclusive use or its line.
    ASSERT_TRUE(b.pty.Write("still mine\n"));
    EXPECT_EQ(ReceiveBytes(b, first, 11), "still mine\n");
    EXPECT_FALSE(second.OpenPort(b.port));

    first.ClosePort();
    EXPECT_TRUE(second.OpenPort(b.port)) << second.LastErrorText();
}

TEST(SerialLink, ReopenOnAnOpenObjectStartsANewWorker) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(link.OpenPort(b.port)) << link.LastErrorText();  // closes first, so its own lock is no obstacle
    EXPECT_TRUE(link.HasWorker());
    ASSERT_TRUE(b.pty.Write("after reopen\n"));
    EXPECT_EQ(ReceiveBytes(b, link, 13), "after reopen\n");
}

TEST(SerialLink, LineIsRawWithTheChosenSettingsAndRestoredOnClose) {
    Bench b;
    ASSERT_TRUE(b.pty.SlaveLine().canonical);  // a fresh pty is a cooked terminal

    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(link.SetupBuffers());
    ASSERT_TRUE(link.ConfigureLine(9600, 8, NOPARITY, ONESTOPBIT)) << link.LastErrorText();
    PtyPair::Line line = b.pty.SlaveLine();
    EXPECT_FALSE(line.canonical);
    EXPECT_FALSE(line.crToNl);
    EXPECT_FALSE(line.echo);
    EXPECT_TRUE(line.cs8);
    EXPECT_FALSE(line.parity);
    EXPECT_FALSE(line.twoStopBits);
    EXPECT_EQ(line.speed, static_cast<speed_t>(B9600));
    EXPECT_EQ(link.Line().BaudRate, 9600u);

    // CR stays CR, and control characters are data, not signals or flow control.
    const std::string sent = "+1.5E+03 Hz\r\n\x03\x11\x13\x7f-2\r";
    ASSERT_TRUE(b.pty.Write(sent));
    EXPECT_EQ(ReceiveBytes(b, link, sent.size()), sent);

    link.ClosePort();
    line = b.pty.SlaveLine();
    EXPECT_TRUE(line.canonical);
    EXPECT_TRUE(line.crToNl);
}

TEST(SerialLink, BaudRatesOfTheListAreTakenAndUnknownOnesRefused) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    EXPECT_FALSE(link.ConfigureLine(9600, 8, NOPARITY, ONESTOPBIT));  // not open
    ASSERT_TRUE(link.OpenPort(b.port));
    for (std::uint32_t baud : {1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u, 57600u, 115200u, 230400u}) {
        EXPECT_TRUE(link.ConfigureLine(baud, 8, NOPARITY, ONESTOPBIT)) << baud << ": " << link.LastErrorText();
        EXPECT_EQ(link.Line().BaudRate, baud);
    }
    EXPECT_EQ(b.pty.SlaveLine().speed, static_cast<speed_t>(B230400));

    struct Bad {
        std::uint32_t baud, size, parity, stop;
    };
    for (Bad bad : {Bad{0, 8, 0, 0}, Bad{12345, 8, 0, 0}, Bad{9600, 9, 0, 0}, Bad{9600, 8, 7, 0}, Bad{9600, 8, 0, 1}}) {
        SCOPED_TRACE(bad.baud);
        EXPECT_FALSE(link.ConfigureLine(bad.baud, bad.size, bad.parity, bad.stop));
        EXPECT_FALSE(link.LastErrorText().empty());
        EXPECT_EQ(link.Line().BaudRate, 230400u);  // the last good setting stands
    }
    EXPECT_EQ(b.pty.SlaveLine().speed, static_cast<speed_t>(B230400));
}

TEST(SerialLink, ReceiveNotificationCarriesThePortNumber) {
    Bench b(12);  // numbers above 10 work through the port folder
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port)) << link.LastErrorText();
    ASSERT_TRUE(b.pty.Write("10.0 MHz\r\n"));
    auto m = b.rec.WaitFor(WM_COMM_RECEIVE, kWait);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->wParam, 12u);
    EXPECT_EQ(m->lParam, 0);
}

TEST(SerialLink, OneNotificationPerBurstUntilTheOwnerHasDrained) {
    Bench b;
    WatchedLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(b.pty.Write(std::string(120, 'a')));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    ASSERT_TRUE(b.pty.Write(std::string(300, 'b')));

    // Undrained bytes wait; the hang-up after them is the last thing the
    // worker reports, so every notification it would post is in by then.
    b.pty.CloseMaster();
    ASSERT_TRUE(b.rec.WaitFor(plat::WM_DEVICECHANGE, kWait));
    EXPECT_EQ(b.rec.Count(WM_COMM_RECEIVE), 0u);
}

TEST(SerialLink, DrainingArmsTheNextNotification) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(b.pty.Write(std::string(250, static_cast<char>('x' + round))));
        // An owner that stops at the first short read: bytes that come after
        // it must bring a notification of their own.
        size_t total = 0;
        while (total < 250) {
            ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait)) << total;
            std::uint8_t buf[100];
            long n;
            do {
                n = link.ReadInput(buf, sizeof buf);
                ASSERT_GE(n, 0);
                total += static_cast<size_t>(n);
            } while (n == static_cast<long>(sizeof buf));
        }
        EXPECT_EQ(total, 250u);
        EXPECT_EQ(b.rec.Count(WM_COMM_RECEIVE), 0u);
    }
}

TEST(SerialLink, ThresholdHoldsTheNotificationUntilEnoughBytesWait) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    link.SetNotifyThreshold(10);
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(b.pty.Write("12345"));
    ASSERT_TRUE(b.pty.Write("67890"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_GE(link.InputQueueBytes(), 10u);
    EXPECT_EQ(Drain(link), "1234567890");

    ASSERT_TRUE(b.pty.Write("abc"));  // fewer than 10: no news before the hang-up
    b.pty.CloseMaster();
    ASSERT_TRUE(b.rec.WaitFor(plat::WM_DEVICECHANGE, kWait));
    EXPECT_EQ(b.rec.Count(WM_COMM_RECEIVE), 0u);
}

TEST(SerialLink, SetupBuffersPurgesBothQueuesAndTheOtherEndSeesIt) {
    Bench b;
    ASSERT_TRUE(b.pty.SetPacketMode());
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(b.pty.Write("stale bytes"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_EQ(link.InputQueueBytes(), 11u);

    ASSERT_TRUE(link.SetupBuffers());
    EXPECT_EQ(link.InputQueueBytes(), 0u);
    // The instrument's end learns of the purge: a control packet with FLUSHREAD.
    std::string packet = b.pty.ReadMaster(kWait);
    ASSERT_FALSE(packet.empty());
    EXPECT_TRUE(packet[0] & TIOCPKT_FLUSHREAD);

    // The purge emptied the queue, so new bytes are news again.
    b.rec.Clear();
    ASSERT_TRUE(b.pty.Write("fresh\n"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_EQ(Drain(link), "fresh\n");
}

TEST(SerialLink, PurgeInputDiscardsWhatWaits) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(b.pty.Write("garbage without end"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    link.PurgeInput();
    EXPECT_EQ(link.InputQueueBytes(), 0u);
    ASSERT_TRUE(b.pty.Write("ok\n"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_EQ(Drain(link), "ok\n");
}

TEST(SerialLink, ClearDtrOnAPtyIsUnsupportedNotAFault) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    EXPECT_FALSE(link.ClearDtr());  // not open
    ASSERT_TRUE(link.OpenPort(b.port));
    EXPECT_FALSE(link.ClearDtr());
    EXPECT_EQ(link.LastError(), PortError::None);
    EXPECT_TRUE(link.IsOpen());
}

TEST(SerialLink, ClosingWhileTheWorkerWaitsJoinsIt) {
    Bench b;
    WatchedLink link;
    b.Aim(link);
    for (int i = 0; i < 20; ++i) {
        link.ResetEnded();
        ASSERT_TRUE(link.OpenPort(b.port)) << link.LastErrorText();
        EXPECT_EQ(link.ClosePort(), 1);
        EXPECT_TRUE(link.Ended());  // joined, not left behind
        EXPECT_FALSE(link.HasWorker());
    }
    EXPECT_EQ(b.rec.Count(WM_COMM_RECEIVE) + b.rec.Count(plat::WM_DEVICECHANGE), 0u);
}

TEST(SerialLink, HangUpPostsOneRemovalAndTheWorkerEndsWithoutSpinning) {
    Bench b;
    WatchedLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    EXPECT_FALSE(link.HungUp());
    b.pty.CloseMaster();

    auto m = b.rec.WaitFor(plat::WM_DEVICECHANGE, kWait);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->wParam, plat::DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(m->lParam, 0);
    EXPECT_TRUE(link.HungUp());  // the owner can tell its own line has gone
    // The worker ends on its own, having spent next to no CPU: a worker that
    // spun on the readable, hung-up line would never end.
    ASSERT_TRUE(link.WaitEnded(kWait));
    EXPECT_LT(link.WorkerCpu(), 0.5);
    EXPECT_EQ(b.rec.Count(plat::WM_DEVICECHANGE), 0u);  // once

    // The port stays open until the owner closes it; the read sees an empty line.
    EXPECT_TRUE(link.IsOpen());
    std::uint8_t buf[8];
    EXPECT_LE(link.ReadInput(buf, sizeof buf), 0);
    EXPECT_EQ(link.ClosePort(), 1);
    EXPECT_FALSE(link.HasWorker());
}

TEST(SerialLink, NoNotificationsToAWindowThatIsGone) {
    Bench b;
    WatchedLink link;
    b.Aim(link);
    link.SetNotifyWindow(0x7FFFFFF0);  // never registered
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(b.pty.Write("x\n"));
    b.pty.CloseMaster();
    ASSERT_TRUE(link.WaitEnded(kWait));
    EXPECT_EQ(b.rec.Count(WM_COMM_RECEIVE) + b.rec.Count(plat::WM_DEVICECHANGE), 0u);
}

TEST(SerialLink, WaitSetUpFailureShowsTheMessageAndTheWorkerEnds) {
    Bench b;
    RecordingPrompter prompter;
    WatchedLink link;
    b.Aim(link);
    link.m_workerHandle = 999999;  // a descriptor poll cannot watch, as a line whose driver refuses poll
    ASSERT_TRUE(link.OpenPort(b.port)) << link.LastErrorText();
    ASSERT_TRUE(link.WaitEnded(kWait));

    auto shown = prompter.WaitShown(kWait);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->owner, 0);
    EXPECT_EQ(shown->caption, "Class CSerialLink");
    EXPECT_LE(shown->text.size(), 255u);
    EXPECT_TRUE(std::regex_match(shown->text, std::regex(R"(.*SerialLink\.cpp\(\d+\) : COM7 Call WINAPI )"
                                                         R"(SetCommMask\(f423f, 1fd\) Fail, thread work invalid! )"
                                                         R"(GetLastError\(\) = 9;)")))
        << shown->text;

    // The port stays open with no worker running; no notifications come.
    EXPECT_TRUE(link.IsOpen());
    EXPECT_TRUE(link.HasWorker());
    ASSERT_TRUE(b.pty.Write("unheard\n"));
    EXPECT_EQ(link.ClosePort(), 1);
    EXPECT_FALSE(link.HasWorker());
    EXPECT_EQ(b.rec.Count(WM_COMM_RECEIVE), 0u);
}

TEST(SerialLink, WithoutAutoStartNoWorkerRuns) {
    Bench b;
    CSerialLink link(false);
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    EXPECT_FALSE(link.HasWorker());
    ASSERT_TRUE(b.pty.Write("polled\n"));
    EXPECT_EQ(link.ClosePort(), 1);
    EXPECT_EQ(b.rec.Count(WM_COMM_RECEIVE), 0u);
}

TEST(SerialLink, ErrorSentencesNameTheReason) {
    struct Case {
        int err;
        PortError why;
        const char* words;
    };
    const Case cases[] = {
        {ENOENT, PortError::NotFound, "does not exist"},  {ENXIO, PortError::NotFound, "does not exist"},
        {EBUSY, PortError::Busy, "in use"},               {EWOULDBLOCK, PortError::Busy, "in use"},
        {EACCES, PortError::NoPermission, "'dialout'"},   {ENOTTY, PortError::NotSerial, "not a serial port"},
        {EIO, PortError::Gone, "gone"},                   {ENOSPC, PortError::Other, "cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(plat::PortErrorFromErrno(c.err), c.why);
        EXPECT_NE(plat::PortErrorText(c.why, c.err).find(c.words), std::string::npos);
    }
}

namespace {

// Waits (bounded) until the port's queue holds at least `bytes`.
bool WaitQueued(const CSerialLink& link, std::size_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (link.InputQueueBytes() < bytes)
        if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::yield();
    return true;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

}  // namespace

// The link takes the driver's bytes in large reads and hands them out in the
// owner's pieces: whatever the owner's read size, every byte comes once and
// in order, and an owner that stops at its first short read (the queue is
// empty) gets a notification for every byte that comes later.
TEST(SerialLink, EveryReadSizeGetsEveryByteInOrder) {
    for (std::size_t size : {1u, 7u, 100u, 4095u, 4096u, 4097u, 10000u}) {
        SCOPED_TRACE(size);
        Bench b;
        CSerialLink link;
        b.Aim(link);
        ASSERT_TRUE(link.OpenPort(b.port));
        const std::string sent = Pattern(30000);
        std::thread writer([&] { EXPECT_TRUE(b.pty.Write(sent)); });
        std::string got;
        std::vector<std::uint8_t> buf(size);
        while (got.size() < sent.size()) {
            if (!b.rec.WaitFor(WM_COMM_RECEIVE, kWait)) break;
            long n;
            do {
                n = link.ReadInput(buf.data(), buf.size());
                ASSERT_GE(n, 0);
                ASSERT_LE(static_cast<std::size_t>(n), size);
                got.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
            } while (static_cast<std::size_t>(n) == size);
        }
        writer.join();
        EXPECT_EQ(got.size(), sent.size());
        EXPECT_TRUE(got == sent) << "bytes out of order or changed";
    }
}

// A read that hands out exactly what it asked for and leaves nothing, the
// driver's queue being empty, has drained it: bytes after it bring news
// though the owner never saw a short read.
TEST(SerialLink, AFullReadThatEmptiesTheQueueArmsTheNextNotification) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(b.pty.Write(std::string(200, 'a')));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    ASSERT_TRUE(WaitQueued(link, 200));
    std::uint8_t buf[100];
    ASSERT_EQ(link.ReadInput(buf, sizeof buf), 100);
    ASSERT_EQ(link.ReadInput(buf, sizeof buf), 100);
    ASSERT_TRUE(b.pty.Write("news\n"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_EQ(Drain(link), "news\n");
}

// Bytes the link has taken from the driver but not handed out yet count as
// waiting, and a purge (or the set-up's) drops them with the driver's.
TEST(SerialLink, PurgesDropTheBytesTakenAhead) {
    struct Case {
        const char* name;
        bool (*purge)(CSerialLink&);
    };
    const Case cases[] = {
        {"PurgeInput", [](CSerialLink& l) { l.PurgeInput(); return true; }},
        {"SetupBuffers", [](CSerialLink& l) { return l.SetupBuffers(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        CSerialLink link;
        b.Aim(link);
        ASSERT_TRUE(link.OpenPort(b.port));
        ASSERT_TRUE(b.pty.Write(std::string(300, 'x')));
        ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
        ASSERT_TRUE(WaitQueued(link, 300));
        std::uint8_t buf[100];
        ASSERT_EQ(link.ReadInput(buf, sizeof buf), 100);
        EXPECT_EQ(link.InputQueueBytes(), 200u);
        ASSERT_TRUE(c.purge(link));
        EXPECT_EQ(link.InputQueueBytes(), 0u);
        ASSERT_TRUE(b.pty.Write("ok\n"));
        ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
        EXPECT_EQ(Drain(link), "ok\n");
    }
}

// The line hangs up while the link still holds bytes it took: the hang-up is
// reported, the bytes are handed out in order, then reads fail or find nothing.
TEST(SerialLink, BytesTakenBeforeAHangUpAreStillHandedOut) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    const std::string sent = Pattern(300);
    ASSERT_TRUE(b.pty.Write(sent));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    ASSERT_TRUE(WaitQueued(link, 300));
    std::uint8_t buf[100];
    ASSERT_EQ(link.ReadInput(buf, sizeof buf), 100);
    std::string got(reinterpret_cast<const char*>(buf), 100);
    b.pty.CloseMaster();
    ASSERT_TRUE(b.rec.WaitFor(plat::WM_DEVICECHANGE, kWait));
    EXPECT_TRUE(link.HungUp());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(link.ReadInput(buf, sizeof buf), 100);
        got.append(reinterpret_cast<const char*>(buf), 100);
    }
    EXPECT_TRUE(got == sent);
    EXPECT_LE(link.ReadInput(buf, sizeof buf), 0);
}

namespace {

// An owner that asks for it gets the lines of a while in one notification;
// a line so busy that a drain filled a whole read is not held, and a stop
// ends the wait at once.
TEST(SerialLink, AGatheringOwnerGetsALinesBurstInOneNotification) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    link.SetNotifyDelay(1000);
    ASSERT_TRUE(link.OpenPort(b.port));
    // A first part without its line end is held until the rest has come.
    ASSERT_TRUE(b.pty.Write("a"));
    ASSERT_TRUE(b.pty.Write("\nb\n"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_EQ(Drain(link), "a\nb\n");
    // Lines close behind a notification are gathered too.
    ASSERT_TRUE(b.pty.Write("c\n"));
    ASSERT_TRUE(b.pty.Write("d\n"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_EQ(Drain(link), "c\nd\n");
}

// A whole line after a quiet spell is not held: with a ten-minute gathering
// delay it still arrives within the wait. The worker read the queue empty
// itself, so the next line brings a notification without the owner's read.
TEST(SerialLink, ALoneLineAfterAQuietSpellIsHandedOnAtOnce) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    link.SetNotifyDelay(600000);
    ASSERT_TRUE(link.OpenPort(b.port));
    ASSERT_TRUE(b.pty.Write("9.999 998 8 MHz\r\n"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_EQ(Drain(link), "9.999 998 8 MHz\r\n");
    EXPECT_EQ(link.ClosePort(), 1);
}

// The read system calls this thread has made (each look costs one itself).
long ThreadReadCalls() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    long value = -1;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}

// The reads of an owner that reads on to an empty read hand out what the
// worker gathered, and the driver, which the worker read empty and watches,
// is not asked again; its next bytes still bring a notification. A read of
// the other kind asks the driver (a stop's last look at the line).
TEST(SerialLink, ANotificationsReadsLeaveAWatchedLineToTheWorker) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    link.SetNotifyDelay(1000);
    ASSERT_TRUE(link.OpenPort(b.port));
    const auto readOn = [&link] {
        std::string got;
        std::uint8_t buf[100];
        for (long n; (n = link.ReadInput(buf, sizeof buf, CSerialLink::Arm::AtEmptyRead)) > 0;)
            got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        return got;
    };
    const long first = ThreadReadCalls();
    const long lookCost = ThreadReadCalls() - first;
    ASSERT_GE(lookCost, 1);
    for (const std::string line : {"1.25\r\n", "1.5\r\n"}) {
        ASSERT_TRUE(b.pty.Write(line));
        ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
        const long before = ThreadReadCalls();
        EXPECT_EQ(readOn(), line);
        EXPECT_EQ(ThreadReadCalls() - before, lookCost);
    }
    const long before = ThreadReadCalls();
    EXPECT_EQ(Drain(link), "");
    EXPECT_GT(ThreadReadCalls() - before, lookCost);
}

TEST(SerialLink, ABusyLineIsNotHeldAndAStopEndsTheGathering) {
    Bench b;
    CSerialLink link;
    b.Aim(link);
    ASSERT_TRUE(link.OpenPort(b.port));
    // A read that brings half the link's read or more: the line is busy.
    const std::string burst = Pattern(3000);
    ASSERT_TRUE(b.pty.Write(burst));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    ASSERT_TRUE(WaitQueued(link, burst.size()));
    EXPECT_EQ(Drain(link), burst);

    // Held for ten minutes, the next notification would miss the wait.
    link.SetNotifyDelay(600000);
    ASSERT_TRUE(b.pty.Write("x\n"));
    ASSERT_TRUE(b.rec.WaitFor(WM_COMM_RECEIVE, kWait));
    EXPECT_EQ(Drain(link), "x\n");

    // The last read brought little: the next line is held, and closing does not wait for it.
    ASSERT_TRUE(b.pty.Write("y\n"));
    EXPECT_EQ(link.ClosePort(), 1);
}

}  // namespace
