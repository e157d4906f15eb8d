// The GOST engine as the program uses it, through OpenSSL with the engine as
// the default: hashing and encrypting a megabyte, decoding a GOST
// certificate's public key and verifying its signature.
#include "engine/engine.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Created once: OpenSSL's engine table outlives every benchmark.
void ensureEngine() {
    static const bool ready = [] {
        if (zv_eng_create() != 1) throw std::runtime_error("engine not created");
        if (ENGINE_set_default(zv_eng_get_engine(), ENGINE_METHOD_ALL & ~ENGINE_METHOD_RAND) != 1)
            throw std::runtime_error("engine not made the default");
        return true;
    }();
    (void)ready;
}

Bytes fixture(const std::string& name) {
    std::ifstream file(std::string(ZV_BENCH_GOST_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

using X509Handle = std::unique_ptr<X509, decltype(&X509_free)>;

X509Handle certificate(const Bytes& der) {
    const unsigned char* in = der.data();
    return X509Handle(d2i_X509(nullptr, &in, static_cast<long>(der.size())), X509_free);
}

void Digest(benchmark::State& state, const char* name) {
    ensureEngine();
    const EVP_MD* md = EVP_get_digestbyname(name);
    if (md == nullptr) return state.SkipWithError("digest not found");
    const Bytes data(1 << 20, 0x5a);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), out, &length, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK_CAPTURE(Digest, streebog256, "md_gost12_256");
BENCHMARK_CAPTURE(Digest, streebog512, "md_gost12_512");
BENCHMARK_CAPTURE(Digest, gost94, "md_gost94");

void Encrypt(benchmark::State& state, const char* name) {
    ensureEngine();
    const EVP_CIPHER* cipher = EVP_get_cipherbyname(name);
    if (cipher == nullptr) return state.SkipWithError("cipher not found");
    const Bytes key(32, 0x11);
    const Bytes iv(EVP_CIPHER_get_iv_length(cipher), 0x22);
    Bytes data(1 << 20, 0x5a);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        int length = 0;
        EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data());
        EVP_EncryptUpdate(ctx.get(), data.data(), &length, data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK_CAPTURE(Encrypt, kuznyechik_ctr, "kuznyechik-ctr");
BENCHMARK_CAPTURE(Encrypt, magma_ctr, "magma-ctr");
BENCHMARK_CAPTURE(Encrypt, gost89_cnt, "gost89-cnt");

// What listing a GOST certificate costs the object layer: decoding the
// certificate and its public key.
void DecodeCertificateKey(benchmark::State& state, const char* file) {
    ensureEngine();
    const Bytes der = fixture(file);
    for (auto _ : state) {
        const X509Handle x509 = certificate(der);
        EVP_PKEY* key = X509_get0_pubkey(x509.get());
        if (key == nullptr) return state.SkipWithError("public key not decoded");
        benchmark::DoNotOptimize(EVP_PKEY_get_bits(key));
    }
}
BENCHMARK_CAPTURE(DecodeCertificateKey, gost2012_256, "gost2012-256.cert.der");
BENCHMARK_CAPTURE(DecodeCertificateKey, gost2012_512, "gost2012-512.cert.der");

void VerifySelfSigned(benchmark::State& state, const char* file) {
    ensureEngine();
    const X509Handle x509 = certificate(fixture(file));
    EVP_PKEY* key = X509_get0_pubkey(x509.get());
    if (key == nullptr) return state.SkipWithError("public key not decoded");
    for (auto _ : state) {
        if (X509_verify(x509.get(), key) != 1) return state.SkipWithError("signature does not verify");
    }
}
BENCHMARK_CAPTURE(VerifySelfSigned, gost2012_256, "gost2012-256.cert.der");
BENCHMARK_CAPTURE(VerifySelfSigned, gost2012_512, "gost2012-512.cert.der");

}  // namespace

BENCHMARK_MAIN();
