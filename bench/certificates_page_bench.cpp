// The certificates page of a token holding 200 certificates (100 of them
// with their key pair would need keys on the token; plain certificates give
// the same work per item): from constructing the page until its full list is
// built, with the token's objects already loaded, and a user refresh, which
// reads the token again first. Goal: under 1 s to the full list. Needs the
// PC/SC service running and the module on the library path:
// LD_LIBRARY_PATH=build/<config>/lib build/<config>/bin/certificates_page_bench
#include "backend/backend_interface.h"
#include "frontend/app/pages/certificates.h"
#include "frontend/primitives/cert_and_key_list.h"
#include "softtoken_bench.h"
#include "tests/support/generated_certificates.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <openssl/evp.h>

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

constexpr int kCertificates = 200;
constexpr char kSerial[] = "5C0A0200";

Backend::Types::tid_t benchToken = 0;

void prepareToken()
{
    const fs::path state = bench::prepareStateFolder("zv-certificates-page-bench");
    nlohmann::json token = nlohmann::json::parse(std::ifstream(state / "classic-key.json"));
    token["serial"] = kSerial;
    token["reader"] = "";
    token["label"] = "bench-200";
    token["totalMemory"] = 16 * 1024 * 1024;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    for (int n = 0; n < kCertificates; ++n) {
        const unsigned char id[2] = {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
        token["objects"].push_back({{"attributes",
                                     {{"CKA_CLASS", "CKO_CERTIFICATE"},
                                      {"CKA_CERTIFICATE_TYPE", "CKC_X_509"},
                                      {"CKA_TOKEN", true},
                                      {"CKA_ID", zv_support::hexText(id, 2)},
                                      {"CKA_VALUE", zv_support::selfSignedCertificateHex(key, n + 1)}}}});
    }
    EVP_PKEY_free(key);
    std::ofstream(state / "bench-200.json") << token.dump();
}

Backend::Types::tid_t findToken()
{
    for (const auto tid : Backend::getTokenList()) {
        try {
            if (Backend::getTokenInfo(tid).serialNumber == std::strtoull(kSerial, nullptr, 16)) return tid;
        } catch (const std::exception&) {
        }
    }
    throw std::runtime_error("bench token missing");
}

// Seconds until the page has shown the list of every object.
double untilListed(Page::Certificates& page)
{
    const auto start = std::chrono::steady_clock::now();
    if (!QTest::qWaitFor([&page] { return page.pendingLoads() == 0; }, 60000)) throw std::runtime_error("load timed out");
    if (page.objectList()->items().size() != kCertificates) throw std::runtime_error("not every object listed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenCertificatesPage(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto page = std::make_unique<Page::Certificates>(benchToken);
        untilListed(*page);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["objects"] = kCertificates;
}
BENCHMARK(BM_OpenCertificatesPage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_RefreshCertificatesPage(benchmark::State& state)
{
    Page::Certificates page(benchToken);
    untilListed(page);
    for (auto _ : state) {
        page.onUpdateClicked();
        state.SetIterationTime(untilListed(page));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["objects"] = kCertificates;
}
BENCHMARK(BM_RefreshCertificatesPage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    prepareToken();
    Backend::initBackend();
    benchToken = findToken();
    Backend::getObjectList(benchToken);  // waits until the token's objects are loaded
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Backend::deinitBackend();
    return 0;
}
