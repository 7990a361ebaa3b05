#include "acquisition/Acquisition.h"

#include <filesystem>

namespace {
CInstrumentTalk::TimePoint Now() { return std::chrono::steady_clock::now(); }
}  // namespace

CInstrumentTalk::Sender CAcquisition::Sender() {
    return [this](std::string_view bytes, bool query) {
        const bool sent = m_link.WriteCommand(bytes, query);
        if (m_commandWatcher) m_commandWatcher(sent);
        return sent;
    };
}

CAcquisition::PortOpen CAcquisition::OpenPort(const PortId& port, std::uint32_t baud) {
    if (!m_link.OpenPort(port)) {
        m_portError = m_link.LastErrorText();
        return PortOpen::NotOpened;
    }
    if (!m_link.SetupBuffers() || !m_link.ConfigureLine(baud, 8, NOPARITY, ONESTOPBIT)) {
        // Not left half set up.
        m_portError = m_link.LastErrorText();
        m_link.ClosePort();
        return PortOpen::NotSetUp;
    }
    m_portError.clear();
    m_link.ClearDtr();
    m_baud = baud;
    m_return.Remember(port, baud);
    return PortOpen::Opened;
}

CInstrumentTalk::Events CAcquisition::PortOpened() {
    if (m_talk.Profile().TalkOnly()) return {};  // not a byte for an instrument that talks on its own
    // What the line held is from before our first command: the first answer is a whole line.
    m_link.PurgeInput();
    CInstrumentTalk::Events events;
    events.sendFailed = !m_talk.PortOpened(Now(), Sender());
    return events;
}

void CAcquisition::ClosePort() {
    m_talk.Stop();
    m_link.ClosePort();
}

bool CAcquisition::StartRecording(const plat::SYSTEMTIME& now, std::string* reason) {
    m_recording.SetDropFirstLine(!m_talk.Queried());
    m_recording.SetShortLinesRead(m_talk.Profile().ShortLinesAreReadings());
    return m_recording.Start(now, reason);
}

CRecording::ReadingShown CAcquisition::Published(const CRecording::ReadingShown& shown) {
    CPublisher* const publisher = m_publisher.get();
    if (!publisher) return shown;
    return [this, publisher, shown](double reading, std::uint32_t count, std::int64_t arrivalMs) {
        if (shown) shown(reading, count, arrivalMs);
        // The time its record line was written from, not a later look at the clock.
        publisher->Publish(m_recording.ShownUtcNs(), m_recording.ShownText(), count);
    };
}

CInstrumentTalk::Events CAcquisition::QueryStart() {
    const auto start = m_link.GpibQueryStart();
    if (!start) return {};
    return m_talk.QueryStarted(start->at, start->waiting);
}

namespace {
// Both events' news.
CInstrumentTalk::Events Joined(CInstrumentTalk::Events a, const CInstrumentTalk::Events& b) {
    a.sendFailed = a.sendFailed || b.sendFailed;
    a.unansweredRunStarted = a.unansweredRunStarted || b.unansweredRunStarted;
    a.fellBehind = a.fellBehind || b.fellBehind;
    return a;
}
}  // namespace

CAcquisition::Received CAcquisition::Receive(const ByteReader& read, const CRecording::ReadingShown& shown) {
    Received r;
    r.batch = m_recording.Receive(read, Published(shown));
    if (m_talk.Queried() && m_link.IsOpen()) {
        // Behind a shared adapter the answer's query may have waited for another's read.
        const CInstrumentTalk::Events started = QueryStart();
        r.talk = Joined(started, m_talk.LinesArrived(Now(), r.batch.receive.linesCut, Sender()));
    }
    return r;
}

CRecording::Batch CAcquisition::EndOfInput(const CRecording::ReadingShown& shown) {
    return m_recording.EndOfInput(Published(shown));
}

CInstrumentTalk::Events CAcquisition::TalkTick() {
    if (!m_talk.Queried() || !m_link.IsOpen()) return {};
    // A query that still waits for a shared adapter is not timed out: its timeout runs from its start.
    const CInstrumentTalk::Events started = QueryStart();
    return Joined(started, m_talk.Tick(Now(), Sender()));
}

int CAcquisition::TalkDueMs() const {
    if (!m_link.IsOpen()) return -1;
    return m_talk.MsUntilDue(Now());
}

std::string CAcquisition::PortLost() {
    m_link.ClosePort();
    std::string reason;
    const bool wasOpen = m_recording.IsFileOpen();
    const bool marked = m_recording.MarkPortLost(plat::GetLocalTime(), &reason);
    m_return.Lost(CPortReturn::Clock::now());
    return marked || !wasOpen ? std::string() : reason;
}

CAcquisition::Return CAcquisition::TryReturn(bool deviceNews) {
    Return r;
    r.attempt = m_return.Try(m_link, CPortReturn::Clock::now(), deviceNews);
    if (r.attempt.result != CPortReturn::Result::Reopened) return r;
    std::string reason;
    const bool wasOpen = m_recording.IsFileOpen();
    if (!m_recording.MarkPortBack(plat::GetLocalTime(), &reason) && wasOpen) r.fileFailure = reason;
    return r;
}

int CAcquisition::ReturnDueMs() const {
    if (!m_return.Waiting()) return -1;
    return m_return.NextTryMs(CPortReturn::Clock::now());
}

CAcquisition::Flushed CAcquisition::Flush(bool periodic) {
    Flushed f;
    f.moved = m_recording.KeepLostFile(plat::GetLocalTime());
    const std::string path = m_recording.FilePath();
    if (!m_recording.Flush(&f.failure)) f.failedPath = path;
    if (!periodic) return f;
    f.rotated = m_recording.RotateIfDue(plat::GetLocalTime());
    f.retried = m_recording.RetryAfterFailure();
    return f;
}

bool CAcquisition::StartPublishing(const PublishSettings& settings, PublishMeta meta,
                                   CPublisher::StateChanged onState, std::string& error,
                                   std::function<void(CPublisher&)> beforeStart) {
    if (meta.port.empty()) meta.port = m_link.Port().Name();
    if (meta.baud == 0) meta.baud = m_baud;
    meta.recordFile = std::filesystem::path(m_recording.FilePath()).filename().string();
    meta.startUnixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    m_publisher = std::make_unique<CPublisher>();
    if (beforeStart) beforeStart(*m_publisher);
    if (!m_publisher->Start(settings, meta, std::move(onState), error)) {
        m_publisher.reset();
        return false;
    }
    return true;
}

std::optional<CPublisher::Totals> CAcquisition::StopPublishing(std::chrono::milliseconds grace) {
    if (!m_publisher) return std::nullopt;
    const CPublisher::Totals totals = m_publisher->Stop(grace);
    m_publisher.reset();
    return totals;
}
