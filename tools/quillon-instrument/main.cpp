// quillon-instrument: a fake bench instrument on a pseudo-terminal, for
// trying Quillon without hardware and for the tests and benchmarks.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LineStyles.h"
#include "Options.h"
#include "PortLink.h"
#include "res/BuildVersion.h"
#include "platform/tools/Poll.h"
#include "platform/PortNames.h"
#include "platform/tools/Pty.h"
#include "platform/tools/Signals.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Batches for --rate max: whole lines, about one pty buffer's worth.
constexpr std::size_t kBatchBytes = 4096;
// How long an unplug waits for the reader to take the last lines.
constexpr int kDrainTimeoutMs = 10000;

using Clock = std::chrono::steady_clock;

void Say(const std::string& text) { std::fprintf(stderr, "quillon-instrument: %s\n", text.c_str()); }

int Usage(const std::string& error) {
    Say(error);
    std::fprintf(stderr, "Try 'quillon-instrument --help'.\n");
    return kExitUsage;
}

class CInstrument {
public:
    CInstrument(const InstrumentOptions& o, std::unique_ptr<CLineSource> source, plat::CStopSignals& stop,
                std::FILE* echo)
        : m_o(o), m_source(std::move(source)), m_stop(stop), m_echo(echo) {}

    int Run(const std::filesystem::path& folder) {
        std::string error;
        if (!m_pty.Open(&error)) {
            Say("cannot create a pseudo-terminal: " + error);
            return kExitFailed;
        }
        if (!m_link.Create(folder, m_o.com, m_pty.SlaveName(), error)) {
            Say(error);
            return kExitUsage;
        }
        std::printf("%s\nCOM%u %s\n", m_pty.SlaveName().c_str(), m_link.Number(), m_link.Path().string().c_str());
        std::fflush(stdout);
        Say("COM" + std::to_string(m_link.Number()) + " is " + m_pty.SlaveName() + "; waiting for a reader");

        auto w = m_pty.WaitForReaderFlush(m_stop.Fd(), -1);
        if (w == plat::PtyWait::Stopped) return Stopped();
        if (w != plat::PtyWait::Ready) {
            Say("the line failed while waiting for a reader");
            return kExitFailed;
        }
        Say("reader connected; sending");

        std::uint64_t total = m_o.count;
        if (m_o.unplugAfter && (total == 0 || *m_o.unplugAfter < total)) total = *m_o.unplugAfter;
        const bool forever = total == 0 && !m_o.unplugAfter;
        const int rc = m_o.rateMax ? SendBatches(total, forever) : SendTimed(total, forever);
        if (rc != kExitOk || m_stop.Received()) return rc == kExitOk ? Stopped() : rc;

        if (m_o.unplugAfter) {
            if (m_pty.WaitDrained(m_stop.Fd(), kDrainTimeoutMs) == plat::PtyWait::Stopped) return Stopped();
            m_pty.Close();
            m_link.Remove();
            Say("unplugged after " + std::to_string(m_sent) + " lines");
            return kExitOk;
        }
        Say("sent " + std::to_string(m_sent) + " lines; the line stays connected until Ctrl+C");
        plat::WaitReadable({m_stop.Fd()}, -1);
        return Stopped();
    }

private:
    std::string NextText() {
        std::string text = m_source->Next();
        if (m_source->EndsLines()) text += m_o.eol;
        return text;
    }

    bool Send(const std::string& bytes) {
        std::string error;
        auto w = m_pty.Write(bytes, m_stop.Fd(), -1, &error);
        if (w == plat::PtyWait::Stopped) return false;
        if (w != plat::PtyWait::Ready) {
            Say("write to the line failed: " + error);
            m_failed = true;
            return false;
        }
        if (m_echo) {
            std::fwrite(bytes.data(), 1, bytes.size(), m_echo);
            std::fflush(m_echo);
        }
        return true;
    }

    int SendBatches(std::uint64_t total, bool forever) {
        std::string batch;
        while (forever || m_sent < total) {
            batch.clear();
            std::uint64_t n = 0;
            while (batch.size() < kBatchBytes && (forever || m_sent + n < total)) {
                batch += NextText();
                ++n;
            }
            if (!Send(batch)) return m_failed ? kExitFailed : kExitOk;
            m_sent += n;
        }
        return kExitOk;
    }

    int SendTimed(std::uint64_t total, bool forever) {
        const auto start = Clock::now();
        const std::chrono::duration<double> period(1.0 / m_o.rate);
        while (forever || m_sent < total) {
            // Like a counter's gate time, the first reading comes one period after the start.
            const auto due = start + std::chrono::duration_cast<Clock::duration>(period * static_cast<double>(m_sent + 1));
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
            if (wait > 0 && plat::WaitReadable({m_stop.Fd()}, static_cast<int>(wait)) == 0) return kExitOk;
            if (!Send(NextText())) return m_failed ? kExitFailed : kExitOk;
            ++m_sent;
        }
        return kExitOk;
    }

    int Stopped() {
        m_pty.Close();
        m_link.Remove();
        Say("stopped by " + plat::CStopSignals::Name(m_stop.Received()) + " after " + std::to_string(m_sent) + " lines");
        return kExitOk;
    }

    const InstrumentOptions& m_o;
    std::unique_ptr<CLineSource> m_source;
    plat::CStopSignals& m_stop;
    std::FILE* m_echo;
    plat::CPty m_pty;
    CPortLink m_link;
    std::uint64_t m_sent = 0;
    bool m_failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseInstrumentOptions(args, error);
    if (!options) return Usage(error);
    if (options->help) {
        std::fputs(kInstrumentUsage, stdout);
        return kExitOk;
    }
    if (options->version) {
        std::fputs("quillon-instrument " QUILLON_VERSION "\n", stdout);
        return kExitOk;
    }

    std::vector<std::string> replay;
    if (options->style == LineStyle::Replay) {
        if (!ReadReplayLines(options->replayFile, replay, error)) return Usage(error);
        // A replay sends the file once unless --count asks for more.
        if (options->count == 0) options->count = replay.size();
    }
    const std::filesystem::path folder = options->portsDir.empty() ? plat::PortFolder() : options->portsDir;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> echo(nullptr, &std::fclose);
    if (!options->echoFile.empty()) {
        echo.reset(std::fopen(options->echoFile.c_str(), "wb"));
        if (!echo) return Usage("cannot write " + options->echoFile);
    }

    plat::CStopSignals stop;
    if (!stop.IsActive()) {
        Say("cannot watch for Ctrl+C");
        return kExitFailed;
    }
    CInstrument instrument(*options, MakeLineSource(*options, std::move(replay)), stop, echo.get());
    return instrument.Run(folder);
}
