// The object cache on the token-module stand-in, 16 tokens holding 200
// distinct certificates each: from backend start-up until every token's
// objects are listed, and one token's reload with 0 and 6 threads reading its
// objects. Each run is a fresh child process, since the backend starts only
// once per process. Needs the PC/SC service running and the module on the
// library path.
#include "backend/backend_interface.h"
#include "bench_tokens.h"
#include "softtoken_bench.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>


#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTokens = 16;
constexpr int kCertificatesPerToken = 200;

fs::path stateFolder;

void prepareFolder() {
    stateFolder = bench::prepareStateFolder("zv-objects-bench");
    bench::writeCertificateTokens(stateFolder, kTokens, kCertificatesPerToken);
}

// Seconds from initBackend until every token's object list is read, measured
// in a child process that then stops its backend.
double startUpInChild() {
    return bench::secondsInChild([] {
        const auto start = std::chrono::steady_clock::now();
        Backend::initBackend();
        std::size_t listed = 0;
        for (const auto tid : Backend::getTokenList()) listed += Backend::getObjectList(tid).size();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Backend::deinitBackend();
        return listed == static_cast<std::size_t>(kTokens * kCertificatesPerToken) ? seconds : -1.0;
    });
}

void BM_StartUpToEveryObjectListed(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(startUpInChild());
    state.counters["objects"] = kTokens * kCertificatesPerToken;
}
BENCHMARK(BM_StartUpToEveryObjectListed)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kReloads = 10;

// What the other threads do while the token reloads.
enum class Load { ReadObjects, BurnCpu };

// Seconds one reload of a token (updateToken) takes while `threads` threads
// list and describe that token's objects in a loop: the mean of kReloads
// reloads, in a child process with every token loaded. Goal: with 6 readers
// under twice the time with none. Threads that only burn CPU show what the
// same number of busy threads costs on this machine without reading anything.
double reloadInChild(int threads, Load load) {
    return bench::secondsInChild([threads, load] {
        Backend::initBackend();
        const auto tokens = Backend::getTokenList();
        for (const auto tid : tokens) Backend::getObjectList(tid);
        const auto tid = tokens.front();

        std::atomic<bool> done{false};
        std::atomic<int> started{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                ++started;
                while (!done) {
                    if (load == Load::BurnCpu) continue;
                    try {
                        for (const auto oid : Backend::getObjectList(tid)) (void)Backend::getObjectInfo(oid);
                    } catch (const Backend::ObjectNotFoundException&) {
                        // Reloaded away meanwhile: read the new list.
                    }
                }
            });
        }
        while (started < threads) std::this_thread::yield();

        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kReloads; ++i) Backend::updateToken(tid);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        done = true;
        for (auto& worker : workers) worker.join();
        Backend::deinitBackend();
        return seconds / kReloads;
    });
}

void BM_ReloadWhileReading(benchmark::State& state) {
    const auto load = state.range(1) != 0 ? Load::ReadObjects : Load::BurnCpu;
    for (auto _ : state) state.SetIterationTime(reloadInChild(static_cast<int>(state.range(0)), load));
    state.counters["objects"] = kCertificatesPerToken;
}
BENCHMARK(BM_ReloadWhileReading)
    ->ArgNames({"threads", "reading"})
    ->Args({0, 1})
    ->Args({6, 1})
    ->Args({6, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    prepareFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(stateFolder.parent_path());
    return 0;
}
