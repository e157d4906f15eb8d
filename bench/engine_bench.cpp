// The GOST engine against nettle and GnuTLS, side by side in one run. Each
// case first checks that both give the same result, then times batches of
// ours and of the peer's in turn (thread CPU time, so a loaded machine
// shifts both alike) and ends with a table of speeds and ratios.
// Pin it to one core: taskset -c 3 build/<config>/bin/engine_bench
#include "engine_bench_case.h"

#include "engine/engine.h"
#include "tests/engine/gost_test_util.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace engine_bench {

// A function-local static runs the lambda on the first call only; if it throws, the static stays
// unset and the next call tries again. Random numbers are masked out of the defaults, so OpenSSL
// keeps its own source for them.
void ensureEngine()
{
    static const bool ready = [] {
        if (zv_eng_create() != 1)
            throw std::runtime_error("engine not created");
        if (ENGINE_set_default(zv_eng_get_engine(), ENGINE_METHOD_ALL & ~ENGINE_METHOD_RAND) != 1)
            throw std::runtime_error("engine not made the default");
        return true;
    }();
    (void)ready;
}

// The same length and seed always give the same bytes, so both sides see one input, and different
// seeds keep keys, IVs and messages apart. Each byte is the low 8 bits of the sum: with seed 1,
// byte 0 is 17 and byte 1 is 148.
Bytes pattern(std::size_t length, unsigned seed)
{
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(i * 131 + seed * 17 + (i >> 8));
    return out;
}

// Reads the whole file as binary. A missing file and an empty one both give an empty vector and
// throw.
Bytes fixture(const std::string &name)
{
    std::ifstream file(std::string(ZV_BENCH_GOST_FIXTURES) + "/" + name, std::ios::binary);
    Bytes out{std::istreambuf_iterator<char>(file), {}};
    if (out.empty())
        throw std::runtime_error("fixture not found: " + name);
    return out;
}

// Shows only the first 32 bytes of each side in hex, so results that differ further on, or only in
// length, can print equal heads.
std::string compare(const char *what, const Bytes &ours, const Bytes &theirs)
{
    if (ours == theirs)
        return {};
    const std::size_t shown = 32;
    auto head = [&](const Bytes &b) { return gost_test::ToHex(b.data(), std::min(b.size(), shown)); };
    return std::string(what) + " differs: ours " + head(ours) + " peer " + head(theirs);
}

namespace {

// CPU time of the calling thread alone, so waiting and work in other threads or processes do not
// count.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double timeBatch(const std::function<void()> &op, std::size_t count)
{
    const double start = threadSeconds();
    for (std::size_t i = 0; i < count; ++i)
        op();
    return threadSeconds() - start;
}

struct Result {
    Case c;
    double oursSeconds = 0; // per operation
    double peerSeconds = 0;
};

std::vector<Result> &results()
{
    static std::vector<Result> all;
    return all;
}

void Compare(benchmark::State &state, CaseMaker make)
{
    Case c;
    // Building and checking inside the try means an unknown algorithm, a missing fixture or a
    // disagreement skips only this case, with its message, instead of ending the whole run.
    try {
        c = make();
        if (c.disagreement) {
            const std::string differs = c.disagreement();
            if (!differs.empty())
                return state.SkipWithError(differs.c_str());
        }
    } catch (const std::exception &e) {
        return state.SkipWithError(e.what());
    }
    // Batches of about a millisecond of our work keep the clock reads negligible.
    std::size_t batch = 1;
    // The sizing batches are timed but not counted. At 300 µs per operation the sizes go 1 → 0.3
    // ms, 2 → 0.6 ms, 4 → 1.2 ms, so the batch is 4. The 2^20 cap ends the doubling for operations
    // that never reach 1 ms.
    while (timeBatch(c.ours, batch) < 1e-3 && batch < (1u << 20))
        batch *= 2;
    double ours = 0, theirs = 0;
    std::size_t ops = 0;
    // Swapping which side goes first on each iteration spreads any order effect over both sides
    // alike.
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            ours += timeBatch(c.ours, batch);
            theirs += timeBatch(c.theirs, batch);
        } else {
            theirs += timeBatch(c.theirs, batch);
            ours += timeBatch(c.ours, batch);
        }
        oursFirst = !oursFirst;
        ops += batch;
    }
    Result r{std::move(c), ours / static_cast<double>(ops), theirs / static_cast<double>(ops)};
    state.counters["ours_us"] = r.oursSeconds * 1e6;
    state.counters["peer_us"] = r.peerSeconds * 1e6;
    // Peer time over ours: 2.0 means ours takes half as long. printTable tests this same value
    // against the goal.
    state.counters["ratio"] = r.peerSeconds / r.oursSeconds;
    // The library calls a benchmark several times while it sizes the run:
    // the last, longest call of a case is the one reported.
    auto &all = results();
    // The match uses the Case's name from its maker, not the registered name, and only the last
    // entry is checked.
    if (!all.empty() && all.back().c.name == r.c.name)
        all.back() = std::move(r);
    else
        all.push_back(std::move(r));
}

// The first field is the benchmark's registered name, used for filters and library output. The
// table shows the Case's own name.
const std::pair<const char *, CaseMaker> kCases[] = {
    {"sign256", sign256},
    {"sign512", sign512},
    {"verify256", verify256},
    {"verify512", verify512},
    {"certDecode256", certificateDecode256},
    {"certDecode512", certificateDecode512},
    {"certVerify256", certificateVerify256},
    {"certVerify512", certificateVerify512},
    {"streebog256_1MiB", streebog256_1MiB},
    {"streebog256_64B", streebog256_64B},
    {"streebog512_1MiB", streebog512_1MiB},
    {"streebog512_64B", streebog512_64B},
    {"hmacStreebog256_1MiB", hmacStreebog256_1MiB},
    {"gost94_1MiB", gost94_1MiB},
    {"gost94_64B", gost94_64B},
    {"gost89Cnt_1MiB", gost89Cnt_1MiB},
    {"gost89Cfb_1MiB", gost89Cfb_1MiB},
    {"magmaCtrAcpkm_1MiB", magmaCtrAcpkm_1MiB},
    {"gost89Imit_1MiB", gost89Imit_1MiB},
    {"magmaOmac_1MiB", magmaOmac_1MiB},
    {"gost89Cnt_64B", gost89Cnt_64B},
    {"magmaCtrAcpkm_64B", magmaCtrAcpkm_64B},
    {"gost89Cfb_64B", gost89Cfb_64B},
    {"gost89Imit_64B", gost89Imit_64B},
    {"magmaOmac_64B", magmaOmac_64B},
    {"maskDrawAgainstImit_64B", maskDrawAgainstImit_64B},
    {"kuznyechikCtrAcpkm_1MiB", kuznyechikCtrAcpkm_1MiB},
    {"kuznyechikOmac_1MiB", kuznyechikOmac_1MiB},
};

// Messages of 4096 bytes or more show decimal megabytes per second. Shorter ones, and
// per-operation cases (bytes 0), show microseconds. Example: 1 MiB in 2 ms gives 1048576 / 0.002 /
// 1e6 = 524.3 MB/s.
std::string speed(const Result &r, double seconds)
{
    char text[32];
    if (r.c.bytes >= 4096)
        std::snprintf(text, sizeof text, "%9.1f MB/s", static_cast<double>(r.c.bytes) / seconds / 1e6);
    else
        std::snprintf(text, sizeof text, "%9.2f us  ", seconds * 1e6);
    return text;
}

void printTable()
{
    std::printf("\n%-36s %-7s %14s %14s %7s %6s\n", "case", "peer", "ours", "peer", "ratio", "goal");
    for (const Result &r : results()) {
        const double ratio = r.peerSeconds / r.oursSeconds;
        // A case without a goal is a bound, not a comparison.
        char goal[16] = "     -";
        // A goal of 1.0 with ratio 0.95 is marked below; a ratio of exactly 1.0 is not.
        if (r.c.goal > 0)
            std::snprintf(goal, sizeof goal, "%5.1fx", r.c.goal);
        std::printf("%-36s %-7s %14s %14s %7.2f %s%s\n", r.c.name.c_str(), r.c.peer.c_str(),
                    speed(r, r.oursSeconds).c_str(), speed(r, r.peerSeconds).c_str(), ratio, goal,
                    r.c.goal > 0 && ratio < r.c.goal ? "  below" : "");
    }
}

} // namespace
} // namespace engine_bench

int main(int argc, char **argv)
{
    // Each case is registered before Initialize, so command-line filters apply to it. A case
    // skipped with an error never reaches results() and gets no table row.
    for (const auto &[name, make] : engine_bench::kCases)
        benchmark::RegisterBenchmark(name, engine_bench::Compare, make);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine_bench::printTable();
    return 0;
}
