// The object cache on the token-module stand-in: 16 tokens holding 200
// distinct certificates each, from backend start-up until every token's
// objects are listed. Each run is a fresh child process, since the backend
// starts only once per process. Needs the PC/SC service running and the
// module on the library path.
#include "backend/source/backend_interface.h"
#include "softtoken_bench.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>


#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTokens = 16;
constexpr int kCertificatesPerToken = 200;

fs::path stateFolder;

std::string hex(const unsigned char* bytes, int length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < length; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0xf]);
    }
    return text;
}

// A self-signed P-256 certificate, told apart from the others by its serial
// number and name; as hex DER.
std::string certificateHex(EVP_PKEY* key, long serial) {
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 365L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate);
    const std::string commonName = "Bench " + std::to_string(serial);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509_set_pubkey(certificate, key);
    X509_sign(certificate, key, EVP_sha256());
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    std::string text = hex(der, length);
    OPENSSL_free(der);
    X509_free(certificate);
    return text;
}

void prepareFolder() {
    stateFolder = bench::prepareStateFolder("zv-objects-bench");
    // An empty demo token as the template of every bench token.
    nlohmann::json token = nlohmann::json::parse(std::ifstream(stateFolder / "classic-key.json"));
    for (const auto& entry : fs::directory_iterator(stateFolder))
        if (entry.path().extension() == ".json") fs::remove(entry.path());

    EVP_PKEY* key = EVP_EC_gen("P-256");
    for (int index = 0; index < kTokens; ++index) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "5C000%03X", index);
        token["serial"] = serial;
        token["label"] = "bench-" + std::to_string(index);
        token["totalMemory"] = 16 * 1024 * 1024;
        nlohmann::json objects = nlohmann::json::array();
        for (const auto& object : token["objects"])
            if (object.at("attributes").contains("CKA_HW_FEATURE_TYPE")) objects.push_back(object);
        for (int n = 0; n < kCertificatesPerToken; ++n) {
            const long certificateSerial = index * kCertificatesPerToken + n + 1;
            unsigned char id[2] = {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
            objects.push_back({{"attributes",
                                {{"CKA_CLASS", "CKO_CERTIFICATE"},
                                 {"CKA_CERTIFICATE_TYPE", "CKC_X_509"},
                                 {"CKA_TOKEN", true},
                                 {"CKA_ID", hex(id, 2)},
                                 {"CKA_VALUE", certificateHex(key, certificateSerial)}}}});
        }
        token["objects"] = objects;
        std::ofstream(stateFolder / ("bench-" + std::to_string(index) + ".json")) << token.dump();
    }
    EVP_PKEY_free(key);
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
