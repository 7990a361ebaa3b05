// One instrument's whole acquisition: the port it is recorded from (the
// serial link, and the identity the instrument is known by when it comes
// back), its recording, what is said to it (set-up commands, timed queries),
// the wait for its port after an unplug, and the publishing of its readings.
//
// The window and quillon-rec own one of these per instrument and drive it
// from one thread each (the window's, or the recorder's thread for that
// instrument). What happens comes back as results, which each owner shows in
// its own way (message boxes and readouts, or lines on standard error). The
// owner keeps the policy: when a lost port is waited for, what ends a
// recording. Several instruments are several of these objects: each has its
// own port, file and schedule, so nothing in one waits for another.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "instruments/InstrumentTalk.h"
#include "platform/Clock.h"
#include "platform/Types.h"
#include "publish/Publisher.h"
#include "records/Recording.h"
#include "serial/PortId.h"
#include "serial/ReceiveLoop.h"
#include "serial/Reconnect.h"
#include "serial/SerialLink.h"

class CAcquisition {
public:
    // Without `linkWorker` the link has no worker thread: an owner with a
    // poll loop of its own waits on Link().InputFd() (a network port's
    // answers then come without the worker's hop).
    explicit CAcquisition(bool linkWorker = true) : m_link(linkWorker) {}
    CAcquisition(const CAcquisition&) = delete;
    CAcquisition& operator=(const CAcquisition&) = delete;

    // The instrument's name (messages, topics, record file names); empty: none given.
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Name() const { return m_name; }

    // Each command sent to the instrument is told here (true), or its refusal
    // (false; the link says why): a Tx lamp, or a message.
    void SetCommandWatcher(std::function<void(bool sent)> watcher) { m_commandWatcher = std::move(watcher); }

    // --- The port.
    enum class PortOpen { Opened, NotOpened, NotSetUp };
    // Opens `port` for exclusive use and sets it up as every connection is:
    // queues emptied, `baud` 8N1, DTR off (a pty has none: not a fault). The
    // instrument behind it is remembered for its return. When it cannot be
    // opened or set up the port is closed again, and PortError says why.
    PortOpen OpenPort(const PortId& port, std::uint32_t baud);
    const std::string& PortError() const { return m_portError; }
    // The port has been opened, or opened again after an absence: for an
    // instrument that is asked, what the line holds is purged (it is from
    // before our first command), the set-up commands go out, then the first
    // query. Nothing is sent to one that talks on its own.
    CInstrumentTalk::Events PortOpened();
    // Closes the port (the worker stopped); nothing more is asked.
    void ClosePort();

    // --- The recording.
    // What is said to the instrument from the next connection on.
    void SetProfile(const InstrumentProfile& profile) { m_talk.SetProfile(profile); }
    // The record file is made (named after `now`, the record file prefix in
    // front) and the counter starts. An instrument that is asked answers on a
    // purged line, so its first line is a reading; otherwise the first line
    // is dropped. Lines of one or two characters are read as the profile
    // says. False with the reason when no file could be made.
    bool StartRecording(const plat::SYSTEMTIME& now, std::string* reason);

    // One receive: everything `read` gives now, each reading counted,
    // recorded, handed to `shown` and published; then the talk learns of the
    // complete lines (the first answers the query in flight) and does what
    // is due.
    struct Received {
        CRecording::Batch batch;
        CInstrumentTalk::Events talk;
    };
    Received Receive(const ByteReader& read, const CRecording::ReadingShown& shown);
    // The input has ended (standard input): a last line without a line end counts.
    CRecording::Batch EndOfInput(const CRecording::ReadingShown& shown);
    // Reads the link's waiting bytes.
    ByteReader LinkReader() {
        return [this](std::uint8_t* dst, std::size_t max) { return m_link.ReadInput(dst, max); };
    }

    // --- Talking to an instrument that is asked.
    // The timed work (a timeout, the next query); nothing while the port is away.
    CInstrumentTalk::Events TalkTick();
    // Milliseconds until TalkTick has work, -1 when none will.
    int TalkDueMs() const;
    // The connection ends: nothing more is sent.
    void StopTalking() { m_talk.Stop(); }

    // --- A port that went away.
    // The port of the recording has gone and its return is waited for: the
    // port is closed, the record file says so. Empty, or why the record file
    // failed at that (it is closed then).
    std::string PortLost();
    // While waiting: looks for the instrument (deviceNews: a watcher told of
    // an arrival). When it is back, the port is open and set up again and
    // the record file says so; the owner then calls PortOpened.
    struct Return {
        CPortReturn::Attempt attempt;
        std::string fileFailure;  // the record file failed at the mark (it is closed)
    };
    Return TryReturn(bool deviceNews);
    // Milliseconds until TryReturn should look again with no news.
    int ReturnDueMs() const;
    bool WaitingForPort() const { return m_return.Waiting(); }
    // The recording ends while waiting: the wait ends with it.
    void StopWaiting() { m_return.Stop(); }
    // Connected, or waiting for the port of a recording to come back.
    bool IsRecording() const { return m_link.IsOpen() || m_return.Waiting(); }

    // --- The periodic work of the record file (every kFlushPeriodMs).
    struct Flushed {
        std::optional<CRecording::Relocation> moved;  // the file had lost its name
        std::string failedPath, failure;              // the sync failed: the file is closed
        CRecording::Batch rotated;                    // a daily switch that was due
        CRecording::Batch retried;                    // after a failure: a new file tried
    };
    // A file that lost its name goes on in a new one and the file is synced
    // to the disk; with `periodic` (not at the end), a daily switch that is
    // due is made and, after a failure, a new file is tried.
    Flushed Flush(bool periodic = true);

    // --- Publishing.
    // Starts publishing this recording's readings; `meta` gets the record
    // file and the start filled in, and the port and the baud rate where it
    // has none. `beforeStart` may set the new publisher up. False with the
    // reason when no publisher could start.
    bool StartPublishing(const PublishSettings& settings, PublishMeta meta, CPublisher::StateChanged onState,
                         std::string& error, std::function<void(CPublisher&)> beforeStart = {});
    // The last readings are given `grace` to reach the broker; the counts.
    std::optional<CPublisher::Totals> StopPublishing(std::chrono::milliseconds grace);
    CPublisher* Publisher() const { return m_publisher.get(); }

    // --- The parts, for what the owners show and their own steps.
    CSerialLink& Link() { return m_link; }
    const CSerialLink& Link() const { return m_link; }
    CRecording& Recording() { return m_recording; }
    const CRecording& Recording() const { return m_recording; }
    const CInstrumentTalk& Talk() const { return m_talk; }
    const CPortReturn& PortReturn() const { return m_return; }
    std::uint32_t Baud() const { return m_baud; }

private:
    CInstrumentTalk::Sender Sender();
    // Behind an adapter shared with other instruments: when the query in
    // flight went to the instrument (or that it still waits), told to the talk.
    CInstrumentTalk::Events QueryStart();
    // `shown`, each reading published besides while publishing.
    CRecording::ReadingShown Published(const CRecording::ReadingShown& shown);

    std::string m_name;
    std::uint32_t m_baud = 0;
    std::string m_portError;
    // Destroyed in reverse: the publisher (its thread ended), the link (its
    // worker stopped), then the recording (its file closed).
    CRecording m_recording;
    CInstrumentTalk m_talk;
    CPortReturn m_return;
    CSerialLink m_link;
    std::unique_ptr<CPublisher> m_publisher;
    std::function<void(bool)> m_commandWatcher;
};
