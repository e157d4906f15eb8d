#include "backend/source/parser/importer.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "backend/source/parser/der_encoding.h"
#include "backend/source/parser/key_data.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/provider.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace Backend {
namespace {

[[noreturn]] void fail(StatusCode code) {
    ERR_clear_error();
    throw BackendException(code);
}

// Containers made by older tools encrypt with RC2 or 3DES, which OpenSSL 3
// keeps in its legacy provider. A container is opened in a library context
// of its own holding the default and the legacy provider, made this thread's
// default while the container and the objects taken from it are used; the
// rest of the process never sees the legacy algorithms.
class LegacyCapableContext {
public:
    LegacyCapableContext() : context_(OSSL_LIB_CTX_new()) {
        if (context_ == nullptr) fail(StatusCode::InternalError);
        defaultProvider_ = OSSL_PROVIDER_load(context_, "default");
        if (defaultProvider_ == nullptr) {
            OSSL_LIB_CTX_free(context_);
            fail(StatusCode::InternalError);
        }
        legacyProvider_ = OSSL_PROVIDER_load(context_, "legacy");
        if (legacyProvider_ == nullptr) log("Unable to load the OpenSSL legacy provider");
        ERR_clear_error();
        previous_ = OSSL_LIB_CTX_set0_default(context_);
    }
    LegacyCapableContext(const LegacyCapableContext&) = delete;
    LegacyCapableContext& operator=(const LegacyCapableContext&) = delete;

    ~LegacyCapableContext() {
        OSSL_LIB_CTX_set0_default(previous_);
        if (legacyProvider_ != nullptr) OSSL_PROVIDER_unload(legacyProvider_);
        OSSL_PROVIDER_unload(defaultProvider_);
        OSSL_LIB_CTX_free(context_);
    }

private:
    OSSL_LIB_CTX* context_;
    OSSL_LIB_CTX* previous_ = nullptr;
    OSSL_PROVIDER* defaultProvider_ = nullptr;
    OSSL_PROVIDER* legacyProvider_ = nullptr;
};

// Certificates are never encrypted; no PEM read may ask for a passphrase.
int noPassphrase(char*, int, int, void*) {
    return 0;
}

Bytes certificateDer(X509* certificate) {
    auto der = encodeDer<X509>(i2d_X509, certificate);
    if (!der) fail(StatusCode::InternalError);
    return std::move(*der);
}

Bytes certificateKeyBits(X509* certificate) {
    // No key: an algorithm that OpenSSL cannot decode.
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    if (key == nullptr) fail(StatusCode::InternalError);
    return publicKeyBits(key);
}

}  // namespace

Bytes readFile(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw BackendException(StatusCode::FileSystemError);

    Bytes content;
    unsigned char buffer[16 * 1024];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.insert(content.end(), buffer, buffer + count);
    const bool readFailed = std::ferror(file) != 0;  // a folder, for one
    if (std::fclose(file) != 0 || readFailed) throw BackendException(StatusCode::FileSystemError);
    return content;
}

X509Handle readX509File(const std::filesystem::path& path) {
    const Bytes content = readFile(path);
    // An empty file holds no certificate (and OpenSSL makes no reader of nothing).
    if (content.empty() || content.size() > static_cast<std::size_t>(INT_MAX)) return {};

    BioHandle bio(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
    if (!bio) fail(StatusCode::InternalError);
    X509Handle certificate(PEM_read_bio_X509(bio.get(), nullptr, noPassphrase, nullptr));
    if (!certificate) {
        // Not PEM: the same bytes as DER, trailing data ignored.
        const unsigned char* in = content.data();
        certificate.reset(d2i_X509(nullptr, &in, static_cast<long>(content.size())));
    }
    ERR_clear_error();
    return certificate;
}

Pkcs12Handle readPkcs12File(const std::filesystem::path& path) {
    const Bytes content = readFile(path);
    if (content.empty()) return {};
    return pkcs12FromDer(content);
}

ImportData importDataFromX509(X509* certificate) {
    ImportData data;
    data.certificate = certificateDer(certificate);
    data.publicKey = certificateKeyBits(certificate);
    return data;
}

ImportData importDataFromPkcs12(PKCS12* container, std::string_view password) {
    // Declared first: the key and certificate below must go before it.
    const LegacyCapableContext context;
    const PinText secret = wipingCopy(password);
    EVP_PKEY* rawKey = nullptr;
    X509* rawCertificate = nullptr;
    // Only what it hands back counts: a certificate only when it matches the
    // key, nothing at all for a wrong password or a damaged container.
    PKCS12_parse(container, secret.c_str(), &rawKey, &rawCertificate, nullptr);
    const EvpPkeyHandle key(rawKey);
    const X509Handle certificate(rawCertificate);
    ERR_clear_error();
    if (!key && !certificate) fail(StatusCode::DecodeError);

    ImportData data;
    if (certificate) {
        data.certificate = certificateDer(certificate.get());
        data.publicKey = certificateKeyBits(certificate.get());
    }
    if (!key) return data;

    const int type = EVP_PKEY_type(EVP_PKEY_get_id(key.get()));
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC) fail(StatusCode::UnsupportedAlgorithm);
    if (!certificate) data.publicKey = publicKeyBits(key.get());
    if (type == EVP_PKEY_RSA)
        data.key = rsaKeyData(key.get());
    else
        data.key = ecKeyData(key.get());
    return data;
}

X509Handle x509FromDer(const Bytes& der) {
    const unsigned char* in = der.data();
    X509Handle certificate(d2i_X509(nullptr, &in, static_cast<long>(der.size())));
    ERR_clear_error();
    return certificate;
}

Pkcs12Handle pkcs12FromDer(const Bytes& der) {
    const unsigned char* in = der.data();
    Pkcs12Handle container(d2i_PKCS12(nullptr, &in, static_cast<long>(der.size())));
    ERR_clear_error();
    return container;
}

EvpPkeyHandle publicKeyFromDer(const Bytes& der) {
    const unsigned char* in = der.data();
    EvpPkeyHandle key(d2i_PUBKEY(nullptr, &in, static_cast<long>(der.size())));
    ERR_clear_error();
    return key;
}

Bytes publicKeyBits(EVP_PKEY* key) {
    X509_PUBKEY* raw = nullptr;
    if (X509_PUBKEY_set(&raw, key) != 1) fail(StatusCode::InternalError);
    const X509PubkeyHandle publicKey(raw);
    const unsigned char* bits = nullptr;
    int length = 0;
    if (X509_PUBKEY_get0_param(nullptr, &bits, &length, nullptr, publicKey.get()) != 1 || length < 0)
        fail(StatusCode::InternalError);
    return Bytes(bits, bits + length);
}

Bytes bignumToBytes(const BIGNUM* number) {
    return detail::bignumBytes<Bytes>(number);
}

}  // namespace Backend
