// Two GPIB instruments on one adapter against one alone on that adapter.
// In one run, interleaved and repeated: the fake instrument plays a
// Prologix-style adapter on a pty with instruments at addresses 5 and 9
// that answer at once; quillon-rec, at 115200 baud, asks READ? with no
// interval (the next as soon as the answer is in) of the instrument at 5
// alone, or of both as two instruments of one recorder sharing the
// adapter. The time from the first printed reading to the (kAnswers+1)th,
// whichever instrument's, gives the rate. Only one query is in flight on
// an adapter, so two instruments can at best share one's rate; the ratio
// says what the sharing (the owner of the port, the address switches, the
// second instrument's turn) costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "ScratchDir.h"
#include "platform/tools/Process.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAnswers = 30000;
const std::string kBin = QUILLON_BIN_DIR;
constexpr auto kLimit = std::chrono::minutes(2);
using Clock = std::chrono::steady_clock;

int g_unanswered = 0;

// The answers per second of quillon-rec with these instruments' options.
void Run(benchmark::State& state, const std::vector<std::string>& instruments) {
    for (auto _ : state) {
        ScratchDir dir;
        plat::CChildProcess adapter, rec;
        const std::vector<std::string> inst = {kBin + "/quillon-instrument", "--ports", (dir.path / "ports").string(),
                                               "--com", "4", "--gpib-adapter", "5,9"};
        if (!adapter.Start({inst, {}, {}, {}, false}) || !adapter.ReadLine(kLimit) || !adapter.ReadLine(kLimit)) {
            state.SkipWithError("the adapter did not start");
            break;
        }
        std::vector<std::string> argv = {kBin + "/quillon-rec"};
        argv.insert(argv.end(), instruments.begin(), instruments.end());
        if (!rec.Start({argv, {{"QUILLON_PORTS", (dir.path / "ports").string()}}, (dir.path / "rec").string(), {},
                        false})) {
            state.SkipWithError("quillon-rec did not start");
            break;
        }
        Clock::time_point first{};
        int got = 0;
        while (got <= kAnswers) {
            if (!rec.ReadLine(kLimit)) break;
            if (got++ == 0) first = Clock::now();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
        rec.Signal(SIGINT);
        rec.WaitExit(kLimit);
        adapter.Signal(SIGINT);
        adapter.WaitExit(kLimit);
        if (got <= kAnswers) {
            state.SkipWithError("quillon-rec stopped early");
            break;
        }
        const std::string err = rec.Stderr();
        for (std::size_t at = err.find(" queries unanswered"); at != std::string::npos;
             at = err.find(" queries unanswered", at + 1))
            g_unanswered += std::stoi(err.substr(err.rfind(' ', at - 1) + 1));
        state.SetIterationTime(seconds);
    }
}

std::vector<std::string> Instrument(const std::string& address, const std::string& name) {
    return {"COM4", "115200", "--gpib", address, "--query", "READ?", "--interval", "0", "--timeout", "1", "--name", name};
}

void BM_OneInstrumentAlone(benchmark::State& state) { Run(state, Instrument("5", "alone")); }
BENCHMARK(BM_OneInstrumentAlone)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_TwoInstrumentsOnOneAdapter(benchmark::State& state) {
    std::vector<std::string> both = Instrument("5", "five");
    const std::vector<std::string> second = Instrument("9", "nine");
    both.insert(both.end(), second.begin(), second.end());
    Run(state, both);
}
BENCHMARK(BM_TwoInstrumentsOnOneAdapter)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    const auto times = RunInterleaved(argc, argv, 5);
    const double alone = MedianOf(times, "BM_OneInstrumentAlone");
    const double two = MedianOf(times, "BM_TwoInstrumentsOnOneAdapter");
    if (!(alone > 0) || !(two > 0)) {
        std::printf("GOAL two GPIB instruments on one adapter: not measured\n");
        return 1;
    }
    const double rateAlone = kAnswers / alone, rateTwo = kAnswers / two;
    PrintGoal("two GPIB instruments on one adapter at 115200 baud: combined queries/s / one instrument alone", rateTwo,
              rateAlone, 0.8, false);
    std::printf("  two instruments %.0f queries/s together, one alone %.0f/s (%.1f and %.1f us a query); %d unanswered\n",
                rateTwo, rateAlone, 1e6 / rateTwo, 1e6 / rateAlone, g_unanswered);
    return 0;
}
