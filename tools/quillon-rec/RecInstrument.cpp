#include "RecInstrument.h"

#include <algorithm>
#include <chrono>

#include "acquisition/InstrumentName.h"
#include "acquisition/SessionWriter.h"
#include "platform/DeviceWatch.h"
#include "platform/tools/Poll.h"
#include "platform/tools/Signals.h"
#include "res/Strings.h"
#include "serial/GpibAdapter.h"

namespace {

using Clock = std::chrono::steady_clock;

// A network port's hang-up: the instrument or the device server closed or reset the connection.
constexpr const char* kConnectionEnded = "the connection ended (closed or reset by the other end)";

// The next sync of the record file to the disk.
class CFlushClock {
public:
    int TimeoutMs() const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_next - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    // True once each period, when the flush is due.
    bool Due() {
        if (Clock::now() < m_next) return false;
        m_next = Clock::now() + std::chrono::milliseconds(CRecording::kFlushPeriodMs);
        return true;
    }

private:
    Clock::time_point m_next = Clock::now() + std::chrono::milliseconds(CRecording::kFlushPeriodMs);
};

// "recording COM3 (/dev/ttyUSB0) at 9600 baud"; a network port has no baud rate.
std::string RecordingText(const RecArgs& a) {
    if (!a.port.IsNetwork()) return "recording " + a.port.Label() + " at " + std::to_string(a.baud) + " baud";
    if (a.baudGiven)
        return "recording " + a.port.Label() + " (BAUD " + std::to_string(a.baud) +
               " is ignored: a network port has no line settings)";
    return "recording " + a.port.Label();
}

// The shorter of two waits (-1: none).
int Sooner(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

}  // namespace

CRecInstrument::CRecInstrument(const RecInstrumentArgs& in, const InstrumentProfile& profile, CRecOutput& out,
                               bool several)
    : m_in(in),
      m_profile(profile),
      m_label(several || !in.args.name.empty() ? in.name : std::string()),
      // A network connection is waited on here, directly, with no worker
      // thread: an answer on the loopback or a LAN comes in microseconds, and
      // the worker's hop would be most of the time a query takes. Its end is
      // a read that fails.
      m_acq(!in.args.port.IsNetwork()),
      m_recorder(m_acq, out, m_label, several ? in.name : std::string()),
      m_talk(m_acq, m_label) {
    m_acq.SetName(in.name);
    m_acq.SetProfile(profile);
    m_acq.Link().SetNotifyWindow(m_notify.Hwnd());
    m_recorder.SetQuiet(in.args.quiet);
    // A named instrument's files carry its name (one unnamed instrument's keep the plain name).
    m_acq.Recording().SetFileNamePrefix(m_label.empty() ? std::string() : RecordFilePrefix(in.name));
    m_acq.Recording().SetRotation({in.args.rotateDaily, in.args.rotateBytes});
    m_recorder.SetFilesChanged([this](const std::vector<std::string>& files) { FilesChanged(files); });
}

bool CRecInstrument::Check(std::string& error) {
    if (!m_notify.IsValid()) {
        error = "cannot make a wake-up descriptor";
        return false;
    }
    return m_publishing.Check(m_in.args, m_in.name, error);
}

bool CRecInstrument::OpenPort(const plat::CStopSignals& stop, std::string& error, bool& stopped) {
    if (m_in.args.fromStdin) return true;
    // Ctrl+C ends a connection being made at once.
    m_acq.Link().SetCancelFd(stop.Fd());
    const int readTimeoutMs = CGpibAdapter::ReadTimeoutMs(m_profile.timeoutS);
    if (m_sharedAdapter && m_in.args.gpib) {
        if (!m_acq.Link().AttachGpib(m_sharedAdapter, *m_in.args.gpib, readTimeoutMs)) {
            error = "GPIB address " + std::to_string(*m_in.args.gpib) + " is taken on the adapter on " +
                    m_in.args.port.Label();
            return false;
        }
    } else {
        m_acq.Link().SetGpib(m_in.args.gpib, readTimeoutMs);
    }
    // The window's connect sequence: open, empty the queues, line settings, DTR off.
    const std::string label = m_in.args.port.Label();
    switch (m_acq.OpenPort(m_in.args.port, m_in.args.baud)) {
    case CAcquisition::PortOpen::Opened: return true;
    case CAcquisition::PortOpen::NotOpened:
        if (stop.Received()) {
            stopped = true;
            error = "stopped by " + plat::CStopSignals::Name(stop.Received()) + " while connecting to " + label +
                    "; nothing recorded";
            return false;
        }
        error = "cannot open " + label + ": " + m_acq.PortError();
        break;
    case CAcquisition::PortOpen::NotSetUp: error = "cannot set up " + label + ": " + m_acq.PortError(); break;
    }
    return false;
}

bool CRecInstrument::Start(std::string& error) {
    std::string reason;
    if (!m_recorder.Start(reason)) {
        error = std::string(res::text::kFileCreateWrong) + " (" + reason + ")";
        return false;
    }
    if (!m_in.args.fromStdin) Say(RecordingText(m_in.args));
    m_publishing.Start(m_in.args, m_acq, m_label);
    return true;
}

void CRecInstrument::Abandon() {
    m_acq.ClosePort();
    m_acq.StopPublishing(std::chrono::milliseconds(0));
    m_acq.Recording().Finish();
}

void CRecInstrument::SetSession(CSessionWriter* session, std::size_t index) {
    m_session = session;
    m_sessionIndex = index;
}

void CRecInstrument::FilesChanged(const std::vector<std::string>& files) {
    std::string reason;
    if (m_session && !m_session->SetFiles(m_sessionIndex, files, reason) && !m_sessionFailSaid) {
        m_sessionFailSaid = true;
        Say("cannot write the session file " + m_session->Path() + ": " + reason + " (the record files are kept)");
    }
}

void CRecInstrument::State(const std::string& state) {
    std::string reason;
    if (m_session && !m_session->SetState(m_sessionIndex, state, reason) && !m_sessionFailSaid) {
        m_sessionFailSaid = true;
        Say("cannot write the session file " + m_session->Path() + ": " + reason + " (the record files are kept)");
    }
}

void CRecInstrument::Run(const plat::CStopSignals& stop) {
    if (m_in.args.fromStdin)
        RunStdin(stop);
    else
        RunSerial(stop);
}

void CRecInstrument::RunSerial(const plat::CStopSignals& stop) {
    const bool reconnect = m_in.args.reconnect;
    const bool network = m_in.args.port.IsNetwork();
    m_talk.PortOpened();
    CFlushClock flush;
    const ByteReader read = m_acq.LinkReader();
    // With --reconnect a lost port is waited for; the device watcher tells
    // of arrivals meanwhile, and the name is looked at once a second besides.
    plat::DeviceWatch watch;
    unsigned absences = 0;
    // Bytes may have arrived before the worker could tell us.
    Take(m_recorder.Receive(read));
    std::string why;
    for (;;) {
        // While the port is away nothing is asked: only the return is looked for.
        const bool waiting = m_acq.WaitingForPort();
        const int timeout = Sooner(flush.TimeoutMs(), waiting ? m_acq.ReturnDueMs() : m_acq.TalkDueMs());
        // A network port has no worker: its descriptor is waited on here.
        const int direct = network && !waiting ? m_acq.Link().InputFd() : -1;
        const int woken = plat::WaitReadable({stop.Fd(), m_notify.Fd(), direct}, timeout);
        const int which = woken == 2 ? 1 : woken;
        if (flush.Due()) m_recorder.Flush();
        if (which == 0) {
            why = "stopped by " + plat::CStopSignals::Name(stop.Received());
            if (waiting) {
                why += " while waiting for " + m_acq.PortReturn().WaitingName();
                break;
            }
            // What the line has brought already is taken before the port
            // closes; nothing more is asked.
            m_acq.StopTalking();
            m_recorder.Receive(read);
            break;
        }
        if (which != 1 && !waiting) {
            // An answer that came just before its timeout is taken first.
            if (m_talk.Queried()) Take(m_recorder.Receive(read));
            m_talk.Tell(m_acq.TalkTick());
            continue;
        }
        auto events = woken == 1 ? m_notify.Take() : CNotifyQueue::Events{};
        if (woken == 2) events.receive = true;
        if (waiting) {
            const CAcquisition::Return back = m_acq.TryReturn(events.arrived);
            if (!back.attempt.note.empty()) Say(back.attempt.note);
            if (back.attempt.result == CPortReturn::Result::Reopened) {
                watch.Stop();
                m_recorder.MarkFailed(back.fileFailure);
                Say("port back #" + std::to_string(absences) + ": " + m_acq.PortReturn().WaitingName() + " on " +
                    m_acq.PortReturn().Identity().name +
                    "; recording goes on (the first line after the return is dropped)");
                State("recording");
                // A queried instrument is set up again and asked anew.
                m_talk.PortOpened();
                Take(m_recorder.Receive(read));
            }
            continue;
        }
        // While connected only our own line's hang-up counts as its removal.
        bool lost = false;
        if (events.receive || events.removed) {
            const CAcquisition::Received r = m_recorder.Receive(read);
            if (r.batch.receive.readFailed) {
                why = "the port failed: " + m_acq.Link().LastErrorText();
                if (network && m_acq.Link().LastError() == PortError::Gone) why = kConnectionEnded;
                lost = true;
            }
            Take(r);
        }
        if (events.removed && (m_acq.Link().HungUp() || !reconnect)) {
            why = network ? kConnectionEnded : "the port hung up (unplugged)";
            lost = true;
        }
        if (!lost) continue;
        if (!reconnect) break;
        m_recorder.MarkFailed(m_acq.PortLost());
        ++absences;
        if (!watch.Start(m_notify.Hwnd())) Say("cannot watch for devices; looking for the port once a second");
        Say("port lost #" + std::to_string(absences) + ": " + why + "; waiting for " +
            m_acq.PortReturn().WaitingName() + " (" + m_acq.PortReturn().Identity().name +
            ") to come back; Ctrl+C ends");
        State("waiting for " + m_acq.PortReturn().WaitingName());
    }
    watch.Stop();
    m_acq.StopWaiting();
    m_acq.ClosePort();
    m_talk.Finish();
    m_saved = m_recorder.Finish(why);
    m_publishing.Finish(m_acq, m_label);
    State("ended: " + why);
}

void CRecInstrument::RunStdin(const plat::CStopSignals& stop) {
    CFlushClock flush;
    std::string readError;
    const ByteReader read = [&readError](std::uint8_t* dst, std::size_t max) {
        return plat::ReadIfReady(plat::kStdinFd, dst, max, &readError);
    };
    std::string why;
    for (;;) {
        const int which = plat::WaitReadable({stop.Fd(), plat::kStdinFd}, flush.TimeoutMs());
        if (flush.Due()) m_recorder.Flush();
        if (which == 0) {
            why = "stopped by " + plat::CStopSignals::Name(stop.Received());
            m_recorder.Receive(read);
            break;
        }
        if (which == 1 && m_recorder.Receive(read).batch.receive.readFailed) {
            why = readError.empty() ? "end of input" : "standard input failed: " + readError;
            if (readError.empty()) m_recorder.EndOfInput();
            break;
        }
    }
    m_saved = m_recorder.Finish(why);
    m_publishing.Finish(m_acq, m_label);
    State("ended: " + why);
}
