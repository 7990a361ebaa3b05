// quillon-rec PORT [BAUD] [PORT [BAUD]]...: records instruments without the
// desktop window, with the same serial class, receive loop and record file
// code, each instrument on a thread of its own and all on one clock.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RecAsk.h"
#include "RecCommandLine.h"
#include "RecInstrument.h"
#include "RecOutput.h"
#include "RecTalk.h"
#include "acquisition/SessionWriter.h"
#include "platform/Clock.h"
#include "platform/TtyWait.h"
#include "platform/tools/Poll.h"
#include "platform/tools/Signals.h"
#include "res/BuildVersion.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitNoFile = 1;  // a record file could not be made, or not every reading reached one
constexpr int kExitUsage = 2;

void Say(const std::string& text) { SayAs({}, text); }

// A reason, and what follows from it for the others: "...; nothing is recorded".
std::string NothingRecorded(std::string reason, bool several) {
    if (!several) return reason;
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return reason + "; nothing is recorded";
}

// The instruments' threads, and the main thread's wait for their ends:
// meanwhile it writes the printed readings that are due.
class CInstrumentThreads {
public:
    explicit CInstrumentThreads(CRecOutput& out) : m_out(out) {
        int err = 0;
        m_ended.Create(err);
    }
    void Start(CRecInstrument& in, const plat::CStopSignals& stop) {
        m_threads.emplace_back([this, &in, &stop] {
            in.Run(stop);
            ++m_done;
            m_ended.Signal();
        });
    }
    // Until every instrument has ended (a stop signal ends each of them).
    void Wait() {
        while (m_done < m_threads.size()) {
            m_out.ClearWake();
            m_ended.Clear();
            if (m_done >= m_threads.size()) break;
            plat::WaitReadable({m_ended.Fd(), m_out.WakeFd()}, m_out.DueMs());
            m_out.FlushIfDue();
        }
        for (std::thread& t : m_threads) t.join();
    }

private:
    CRecOutput& m_out;
    plat::WakeEvent m_ended;
    std::atomic<std::size_t> m_done{0};
    std::vector<std::thread> m_threads;
};

// The session file of several instruments, or of a --session bench.
std::unique_ptr<CSessionWriter> MakeSession(const std::vector<std::unique_ptr<CRecInstrument>>& instruments,
                                            const plat::SYSTEMTIME& started) {
    Session session;
    session.started = started;
    for (const auto& in : instruments) {
        SessionInstrument s;
        s.name = in->Name();
        s.port = in->Args().fromStdin ? std::string("-") : in->Args().port.Name();
        s.baud = in->Args().fromStdin ? 0 : in->Args().baud;
        if (in->Args().device) s.device = *in->Args().device;
        s.files = {in->FilePath()};
        s.state = "recording";
        session.instruments.push_back(std::move(s));
    }
    auto writer = std::make_unique<CSessionWriter>();
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    std::string reason;
    if (!writer->Create(folder, session, reason)) {
        Say("cannot write a session file in " + folder + ": " + reason + " (each instrument is recorded all the same)");
        return nullptr;
    }
    Say("session file " + writer->Path());
    return writer;
}

int Record(const RecCommandLine& line, const std::vector<InstrumentProfile>& profiles, plat::CStopSignals& stop,
           CRecOutput& out) {
    const bool several = line.instruments.size() > 1;
    std::vector<std::unique_ptr<CRecInstrument>> instruments;
    std::string error;
    for (std::size_t i = 0; i < line.instruments.size(); ++i) {
        instruments.push_back(std::make_unique<CRecInstrument>(line.instruments[i], profiles[i], out, several));
        if (!instruments.back()->Check(error)) {
            const RecInstrumentArgs& in = line.instruments[i];
            SayAs(several && in.where.empty() ? in.name : std::string(), in.where + error);
            return kExitUsage;
        }
    }
    // Instruments on GPIB on one port share its adapter: one owner of the
    // port sends their commands one read at a time. One alone keeps the
    // adapter to itself, as ever.
    CGpibAdapters adapters;
    std::map<std::string, std::size_t> onAdapter;
    for (const auto& in : instruments)
        if (in->Args().gpib) ++onAdapter[CGpibAdapters::Key(in->Args().port)];
    for (auto& in : instruments)
        if (in->Args().gpib && onAdapter[CGpibAdapters::Key(in->Args().port)] > 1)
            in->ShareAdapter(adapters.On(in->Args().port));
    // Every port or none: a bench with one instrument missing is set up
    // wrong, and a service is started again until all are there.
    for (auto& in : instruments) {
        bool stopped = false;
        if (!in->OpenPort(stop, error, stopped)) {
            // A stop while connecting is no fault: nothing was recorded, as asked.
            if (stopped) {
                SayAs(several ? in->Name() : std::string(), error);
                return kExitOk;
            }
            SayAs(several ? in->Name() : std::string(), NothingRecorded(error, several));
            return kExitUsage;
        }
    }
    const plat::SYSTEMTIME started = plat::GetLocalTime();
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        if (!instruments[i]->Start(error)) {
            SayAs(several ? instruments[i]->Name() : std::string(), NothingRecorded(error, several));
            for (std::size_t j = 0; j < i; ++j) instruments[j]->Abandon();
            return kExitNoFile;
        }
    }
    std::unique_ptr<CSessionWriter> session;
    if (several || !line.sessionFile.empty()) session = MakeSession(instruments, started);
    for (std::size_t i = 0; i < instruments.size(); ++i) instruments[i]->SetSession(session.get(), i);

    CInstrumentThreads threads(out);
    for (auto& in : instruments) threads.Start(*in, stop);
    threads.Wait();

    out.Drain();
    if (out.Dropped() > 0)
        Say(std::to_string(out.Dropped()) +
            " printed lines were dropped: the reader of the output fell behind (the record files have every reading)");
    bool saved = true;
    for (const auto& in : instruments) saved = in->Saved() && saved;
    return saved ? kExitOk : kExitNoFile;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto line = ParseRecCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!line) {
        Say(error);
        std::fputs(kRecUsage, stderr);
        return kExitUsage;
    }
    if (line->help) {
        std::fputs(kRecUsage, stdout);
        return kExitOk;
    }
    if (line->version) {
        std::fputs("quillon-rec " QUILLON_VERSION "\n", stdout);
        return kExitOk;
    }
    // A profile or command that cannot be used is said before any port is touched.
    std::vector<InstrumentProfile> profiles;
    for (const RecInstrumentArgs& in : line->instruments) {
        const std::optional<InstrumentProfile> profile = ChooseRecProfile(in.args, error);
        if (!profile) {
            // A session file's place names the instrument already.
            SayAs(line->instruments.size() > 1 && in.where.empty() ? in.name : std::string(), in.where + error);
            return kExitUsage;
        }
        profiles.push_back(*profile);
    }
    const RecArgs& first = line->instruments.front().args;
    // A closed standard input has ended already. Asked before the signal pipe
    // is made, which would take its number and be read in its place.
    int err = 0;
    if (first.fromStdin && !plat::IsPollable(plat::kStdinFd, err)) {
        Say("end of input: standard input is closed");
        return kExitOk;
    }
    // Before any thread starts, so every stop signal reaches our handler.
    plat::CStopSignals stop;
    if (!stop.IsActive()) {
        Say("cannot watch for Ctrl+C");
        return kExitNoFile;
    }
    if (first.ask) return AskOnce(first, profiles.front(), stop);
    CRecOutput out;
    return Record(*line, profiles, stop, out);
}
