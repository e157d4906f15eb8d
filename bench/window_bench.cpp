// The program's start-up through its window, on the token-module stand-in:
// from starting the process until the first token tile is painted (demo
// tokens; goal under 300 ms), and the resident memory once 16 tokens with 200
// certificates each are listed and their objects read (goal under 80 MB).
// Each run starts window_startup_probe, which does what main does. Needs the
// PC/SC service running and the module on the library path; Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise:
//   LD_LIBRARY_PATH=build/<config>/lib build/<config>/bin/window_bench
// and on an X display, as a user sees it (Xvfb :N running):
//   DISPLAY=:N QT_QPA_PLATFORM=xcb LD_LIBRARY_PATH=build/<config>/lib build/<config>/bin/window_bench
#include "bench_tokens.h"
#include "softtoken_bench.h"
#include "tests/support/child_process.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path demoFolder;
fs::path largeFolder;

struct Run {
    double secondsToShown = 0;
    long residentKb = -1;
};

Run runProbe(const fs::path& stateFolder, const std::vector<std::string>& args)
{
    // Each run its own temporary folder, so no single-instance lock is left
    // to a later run.
    const fs::path tmp = stateFolder.parent_path() / "tmp";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    const auto start = std::chrono::steady_clock::now();
    zv_support::ChildProcess probe(zv_support::programBesideThisOne("window_startup_probe"), args,
                                   {"ZV_SOFTTOKEN_DIR=" + stateFolder.string(), "TMPDIR=" + tmp.string()});
    if (probe.readLine(60s) != "shown") throw std::runtime_error("no token was shown");
    Run run;
    run.secondsToShown = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!args.empty()) {
        const auto line = probe.readLine(300s);
        if (!line || line->rfind("rss ", 0) != 0) throw std::runtime_error("no memory figure");
        run.residentKb = std::stol(line->substr(4));
    }
    if (probe.wait(120s) != 0) throw std::runtime_error("the probe failed");
    return run;
}

void BM_StartToFirstTokenShown(benchmark::State& state)
{
    for (auto _ : state) state.SetIterationTime(runProbe(demoFolder, {}).secondsToShown);
}
BENCHMARK(BM_StartToFirstTokenShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ResidentMemoryWith16TokensOf200Objects(benchmark::State& state)
{
    long peakKb = 0;
    for (auto _ : state) {
        const Run run = runProbe(largeFolder, {"--rss", "16"});
        state.SetIterationTime(run.secondsToShown);
        peakKb = std::max(peakKb, run.residentKb);
    }
    state.counters["rss_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_ResidentMemoryWith16TokensOf200Objects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    demoFolder = bench::prepareStateFolder("zv-window-bench-demo");
    largeFolder = bench::prepareStateFolder("zv-window-bench-large");
    bench::writeCertificateTokens(largeFolder, 16, 200);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(demoFolder.parent_path());
    fs::remove_all(largeFolder.parent_path());
    return 0;
}
