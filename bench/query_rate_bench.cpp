// Queries per second against the line's limit. In one run, repeated: the
// fake instrument in style scpi answers at once, and quillon-rec asks it
// READ? one query at a time with no interval (the next as soon as the
// answer is in), at 115200 baud. The time from the first printed reading to
// the (kAnswers+1)th gives the rate. The limit is what a real 115200 baud
// line carries: the bytes of one query and one answer, as sent in this run
// (the instrument's echo), at 10 bits a byte. A pty carries bytes at memory
// speed, so the ratio says whether Quillon's own turn-around would ever hold
// a real line back; the turn-around time per query is printed too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "ScratchDir.h"
#include "platform/tools/Process.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAnswers = 20000;
constexpr double kBaud = 115200;
const std::string kBin = QUILLON_BIN_DIR;
const std::string kQuery = "READ?";
constexpr auto kLimit = std::chrono::minutes(2);


double g_bytesPerAnswer = 0;  // as the instrument sent them, line end included
int g_unanswered = 0;

void BM_QueriesOnPty(benchmark::State& state) {
    for (auto _ : state) {
        ScratchDir dir;
        const fs::path echo = dir.path / "answers.bin";
        plat::CChildProcess instrument, rec;
        const std::vector<std::string> inst = {kBin + "/quillon-instrument", "--ports", (dir.path / "ports").string(),
                                               "--com", "4", "--style", "scpi", "--echo", echo.string()};
        if (!instrument.Start({inst, {}, {}, {}, false}) || !instrument.ReadLine(kLimit) || !instrument.ReadLine(kLimit)) {
            state.SkipWithError("the instrument did not start");
            break;
        }
        const std::vector<std::string> argv = {kBin + "/quillon-rec", "COM4", "115200", "--query", kQuery,
                                               "--interval", "0", "--timeout", "1"};
        if (!rec.Start({argv, {{"QUILLON_PORTS", (dir.path / "ports").string()}}, (dir.path / "rec").string(), {},
                        false})) {
            state.SkipWithError("quillon-rec did not start");
            break;
        }
        using Clock = std::chrono::steady_clock;
        Clock::time_point first{};
        int got = 0;
        while (got <= kAnswers) {
            if (!rec.ReadLine(kLimit)) break;
            if (got++ == 0) first = Clock::now();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
        rec.Signal(SIGINT);
        rec.WaitExit(kLimit);
        instrument.Signal(SIGINT);
        instrument.WaitExit(kLimit);
        if (got <= kAnswers) {
            state.SkipWithError("quillon-rec stopped early");
            break;
        }
        std::string sent;
        if (std::FILE* f = std::fopen(echo.c_str(), "rb")) {
            char buf[65536];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) sent.append(buf, n);
            std::fclose(f);
        }
        const std::string err = rec.Stderr();
        if (auto at = err.find(" queries unanswered"); at != std::string::npos)
            g_unanswered += std::stoi(err.substr(err.rfind(' ', at - 1) + 1));
        // The answers' bytes as sent, per answer (each ends with LF).
        const auto answers = std::count(sent.begin(), sent.end(), '\n');
        if (answers > 0) g_bytesPerAnswer = static_cast<double>(sent.size()) / static_cast<double>(answers);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_QueriesOnPty)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    const auto times = RunInterleaved(argc, argv, 5);
    double seconds = 0;
    for (const auto& [run, t] : times)
        if (run.rfind("BM_QueriesOnPty", 0) == 0 && run.find('#') == std::string::npos) seconds = MedianOf(times, run);
    if (!(seconds > 0)) {
        std::printf("GOAL queries/s on a zero-delay instrument / the 115200 baud line's limit: not measured\n");
        return 1;
    }
    const double rate = kAnswers / seconds;
    const double bitsPerQuery = (static_cast<double>(kQuery.size()) + 1 + g_bytesPerAnswer) * 10;  // query + LF, answer
    const double limit = kBaud / bitsPerQuery;
    PrintGoal("queries/s on a zero-delay instrument / the 115200 baud line's limit", rate, limit, 0.8, false);
    std::printf("  %.0f queries/s answered; the line carries %.1f/s (%.0f bits a query and its answer); "
                "turn-around %.1f us a query; %d unanswered\n",
                rate, limit, bitsPerQuery, 1e6 / rate, g_unanswered);
    return 0;
}
