// Helpers for the end-to-end tests: the program's engine made the default as
// the program's OpenSSL set-up does, fixture files, DER and the error queue.
#pragma once

#include "engine/engine.h"
#include "engine/engine_errors.h"
#include "engine/gost_errors.h"
#include "tests/support/hex_bytes.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zv_int {

using Bytes = std::vector<unsigned char>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Both error libraries' reasons, oldest first, as "lib:reason"; the queue is emptied.
inline std::vector<std::string> drainReasons() {
    std::vector<std::string> out;
    for (unsigned long e; (e = ERR_get_error()) != 0;) {
        const int lib = ERR_GET_LIB(e);
        const char* name = lib == zv_eng_error_lib() ? "eng" : lib == zv_eng_gost_error_lib() ? "gost" : "ossl";
        out.push_back(std::string(name) + ":" + std::to_string(ERR_GET_REASON(e)));
    }
    return out;
}

inline bool hasReason(const std::vector<std::string>& reasons, const std::string& wanted) {
    for (const auto& r : reasons)
        if (r == wanted) return true;
    return false;
}

inline std::string engReason(int reason) { return "eng:" + std::to_string(reason); }
inline std::string gostReason(int reason) { return "gost:" + std::to_string(reason); }

// The DER of an OpenSSL object through its i2d function; empty on failure.
template <typename T>
Bytes derOf(int (*encode)(const T*, unsigned char**), const T* object) {
    unsigned char* out = nullptr;
    const int len = encode(object, &out);
    Bytes der(out, out + (len > 0 ? len : 0));
    OPENSSL_free(out);
    return der;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline BioPtr memBio(const std::string& text) {
    return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

inline X509Ptr readCert(const std::string& path) {
    const std::string pem = readFile(path);
    auto bio = memBio(pem);
    return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
}

// certtool's files carry a text dump before the PEM block; PEM reading skips it.
inline PkeyPtr readPrivateKey(const std::string& path) {
    const std::string pem = readFile(path);
    auto bio = memBio(pem);
    return PkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
}

using zv_support::fromHex;

inline std::string toHex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// One DER element: where its contents start and how long they are.
struct Der {
    std::size_t start = 0, length = 0;
    unsigned char tag = 0;
};

// The element at pos (definite lengths only, as DER has).
inline Der derAt(const Bytes& der, std::size_t pos) {
    Der e;
    e.tag = der.at(pos);
    std::size_t len = der.at(pos + 1);
    std::size_t at = pos + 2;
    if (len & 0x80) {
        const std::size_t n = len & 0x7f;
        len = 0;
        for (std::size_t i = 0; i < n; ++i) len = (len << 8) | der.at(at++);
    }
    e.start = at;
    e.length = len;
    return e;
}

// The index-th child of a constructed element.
inline Der derChild(const Bytes& der, const Der& parent, int index) {
    std::size_t pos = parent.start;
    Der child = derAt(der, pos);
    for (int i = 0; i < index; ++i) {
        pos = child.start + child.length;
        child = derAt(der, pos);
    }
    return child;
}

// The program's engine, made the default for everything but random numbers,
// for the whole test process; released at the end as the program does.
class ProgramEngine : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(zv_eng_create(), 1);
        ASSERT_EQ(ENGINE_set_default(zv_eng_get_engine(), ENGINE_METHOD_ALL & ~ENGINE_METHOD_RAND), 1);
    }
    void TearDown() override {
        ENGINE* e = zv_eng_get_engine();
        ENGINE_unregister_pkey_meths(e);
        ENGINE_unregister_pkey_asn1_meths(e);
        ENGINE_unregister_ciphers(e);
        ENGINE_unregister_digests(e);
        EXPECT_EQ(zv_eng_unload_engine(), 1);
    }
};

}  // namespace zv_int
