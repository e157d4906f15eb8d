// The backend through its interface functions on the token-module stand-in,
// with 1 and 16 tokens present:
// - start-up until the user interface can show the first token (initBackend,
//   the token list, that token's information), each run in a fresh child
//   process, since the backend starts only once per process;
// - getTokenInfo on a running backend.
#include "backend/backend_interface.h"
#include "softtoken_bench.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>


#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path stateFolder;
// A dot file, which the module does not take for a token.
constexpr char kTemplate[] = ".template.json";

std::string tokenName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "tok-%02d", index);
    return name;
}

// Token files tok-00 ... tok-15, copies of an empty demo token with their
// own serial numbers; only the first `count` are kept in the folder.
void writeTokenFiles(int count) {
    nlohmann::json token = nlohmann::json::parse(std::ifstream(stateFolder / kTemplate));
    for (int index = 0; index < 16; ++index) {
        const fs::path file = stateFolder / (tokenName(index) + ".json");
        if (index >= count) {
            fs::remove(file);
            continue;
        }
        if (fs::exists(file)) continue;
        char serial[16];
        std::snprintf(serial, sizeof serial, "5B000%03X", index);
        token["serial"] = serial;
        token["label"] = tokenName(index);
        std::ofstream(file) << token.dump();
    }
}

void prepareFolder() {
    stateFolder = bench::prepareStateFolder("zv-backend-bench");
    fs::rename(stateFolder / "classic-key.json", stateFolder / kTemplate);
    for (const auto& entry : fs::directory_iterator(stateFolder))
        if (entry.path().extension() == ".json" && entry.path().filename() != kTemplate) fs::remove(entry.path());
}

// Seconds from initBackend until the first listed token's information is
// read, measured in a child process that then stops its backend.
double startUpInChild() {
    return bench::secondsInChild([] {
        const auto start = std::chrono::steady_clock::now();
        Backend::initBackend();
        const auto ids = Backend::getTokenList();
        benchmark::DoNotOptimize(Backend::getTokenInfo(ids.front()));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Backend::deinitBackend();
        return seconds;
    });
}

void BM_StartUpToFirstToken(benchmark::State& state) {
    writeTokenFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) state.SetIterationTime(startUpInChild());
}
BENCHMARK(BM_StartUpToFirstToken)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

bool backendStarted = false;

// The running backend of this process, with `count` tokens present.
void runBackendWith(int count) {
    if (!backendStarted) {
        writeTokenFiles(16);
        Backend::initBackend();
        backendStarted = true;
    }
    for (auto present = static_cast<int>(Backend::getTokenList().size()); present > count; --present) {
        bench::runSofttokenTool({"remove", tokenName(present - 1)});
        while (Backend::waitForTokenEvent().type != Backend::Types::TokenEvent::Type::Removed) {
        }
    }
    if (static_cast<int>(Backend::getTokenList().size()) != count) throw std::runtime_error("unexpected token count");
}

// Runs with 16 tokens first: the second run takes 15 of them out.
void BM_GetTokenInfo(benchmark::State& state) {
    runBackendWith(static_cast<int>(state.range(0)));
    const auto tid = Backend::getTokenList().front();
    for (auto _ : state) benchmark::DoNotOptimize(Backend::getTokenInfo(tid));
}
BENCHMARK(BM_GetTokenInfo)->Arg(16)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    prepareFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (backendStarted) Backend::deinitBackend();
    fs::remove_all(stateFolder.parent_path());
    return 0;
}
