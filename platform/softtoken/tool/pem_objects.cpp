/*
 * Builds PKCS#11 attribute maps for token objects from a PEM certificate and a PEM private key,
 * with OpenSSL parsing and DER-encoding them. pemObjects reads the certificate first and hands the
 * DER subject from its object to keyPair, which makes a private and a public key object. common
 * sets the attributes that every object shares. OpenSSL handles live in unique_ptrs built on
 * Deleter, so a throw frees them.
 */
#include "platform/softtoken/tool/pem_objects.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace zvst {
namespace {

// Calls the OpenSSL free function given as a template value, so each unique_ptr stays one pointer
// wide. BnPtr uses BN_clear_free, which zeroes the number before freeing it.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_clear_free>>;
using ObjPtr = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT_free>>;

BioPtr memoryBio(const std::string& text) {
    // BIO_new_mem_buf reads the string's buffer in place, without a copy, so the string must
    // outlive the BIO.
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) throw std::runtime_error("out of memory");
    return bio;
}

// Encodes in two passes: with a null output the i2d function returns only the length, then the
// second call writes that many bytes and advances cursor. A length of zero or less throws.
template <class T, class Encode>
Bytes der(const T* value, Encode encode) {
    const int size = encode(value, nullptr);
    if (size <= 0) throw std::runtime_error("cannot DER-encode");
    Bytes out(static_cast<std::size_t>(size));
    unsigned char* cursor = out.data();
    encode(value, &cursor);
    return out;
}

// CK_DATE text YYYYMMDD of an ASN.1 time.
Bytes ckDate(const ASN1_TIME* time) {
    struct tm parts {};
    if (ASN1_TIME_to_tm(time, &parts) != 1) throw std::runtime_error("bad certificate time");
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0, so tm_year 99 and tm_mon 0 print as 1999 and 01.
    // A four-digit year gives exactly the 8 characters that are kept.
    std::snprintf(text, sizeof text, "%04d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return stringBytes(std::string_view(text, 8));
}

Bytes bnParam(const EVP_PKEY* key, const char* name, int padTo = 0) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) throw std::runtime_error(std::string("key has no ") + name);
    BnPtr bn(raw);
    // The number is written big-endian, left-padded with zeros to padTo when that is given, and at
    // minimal length otherwise. For a 256-bit EC key padTo is (256 + 7) / 8 = 32, so a scalar with
    // a zero top byte still takes 32 bytes.
    Bytes out(static_cast<std::size_t>(padTo > 0 ? padTo : BN_num_bytes(bn.get())));
    BN_bn2binpad(bn.get(), out.data(), static_cast<int>(out.size()));
    return out;
}

// Only private keys are passed with isPrivate true. Every object is a modifiable token object with
// the caller's label and ID.
void common(AttrMap& attrs, CK_OBJECT_CLASS objectClass, const PemContent& content, bool isPrivate) {
    attrs[CKA_CLASS] = ulongBytes(objectClass);
    attrs[CKA_TOKEN] = boolBytes(true);
    attrs[CKA_PRIVATE] = boolBytes(isPrivate);
    attrs[CKA_MODIFIABLE] = boolBytes(true);
    attrs[CKA_LABEL] = stringBytes(content.label);
    attrs[CKA_ID] = content.id;
}

AttrMap certificateObject(X509* cert, const PemContent& content) {
    AttrMap attrs;
    common(attrs, CKO_CERTIFICATE, content, false);
    attrs[CKA_CERTIFICATE_TYPE] = ulongBytes(CKC_X_509);
    attrs[CKA_TRUSTED] = boolBytes(false);
    attrs[CKA_CERTIFICATE_CATEGORY] = ulongBytes(content.category);
    attrs[CKA_VALUE] = der(cert, i2d_X509);
    attrs[CKA_SUBJECT] = der(X509_get_subject_name(cert), i2d_X509_NAME);
    attrs[CKA_ISSUER] = der(X509_get_issuer_name(cert), i2d_X509_NAME);
    attrs[CKA_SERIAL_NUMBER] = der(X509_get0_serialNumber(cert), i2d_ASN1_INTEGER);
    attrs[CKA_START_DATE] = ckDate(X509_get0_notBefore(cert));
    attrs[CKA_END_DATE] = ckDate(X509_get0_notAfter(cert));
    // The check value is the first 3 bytes of the SHA-1 of the DER certificate already stored in
    // CKA_VALUE.
    unsigned char digest[SHA_DIGEST_LENGTH];
    const Bytes& value = attrs[CKA_VALUE];
    SHA1(value.data(), value.size(), digest);
    attrs[CKA_CHECK_VALUE] = Bytes(digest, digest + 3);
    return attrs;
}

void keyPair(const EVP_PKEY* key, const Bytes& subject, const PemContent& content, std::vector<AttrMap>& out) {
    AttrMap priv;
    AttrMap pub;
    common(priv, CKO_PRIVATE_KEY, content, true);
    common(pub, CKO_PUBLIC_KEY, content, false);
    // CKA_SUBJECT goes on both keys only when a certificate was read, since pemObjects passes an
    // empty subject otherwise.
    for (AttrMap* attrs : {&priv, &pub}) {
        (*attrs)[CKA_LOCAL] = boolBytes(false);
        if (!subject.empty()) (*attrs)[CKA_SUBJECT] = subject;
    }
    priv[CKA_SENSITIVE] = boolBytes(true);
    priv[CKA_EXTRACTABLE] = boolBytes(false);
    priv[CKA_ALWAYS_SENSITIVE] = boolBytes(true);
    priv[CKA_NEVER_EXTRACTABLE] = boolBytes(true);
    priv[CKA_SIGN] = boolBytes(true);
    priv[CKA_ALWAYS_AUTHENTICATE] = boolBytes(false);
    priv[CKA_DERIVE] = pub[CKA_DERIVE] = boolBytes(false);
    pub[CKA_VERIFY] = boolBytes(true);

    if (EVP_PKEY_is_a(key, "RSA")) {
        priv[CKA_KEY_TYPE] = pub[CKA_KEY_TYPE] = ulongBytes(CKK_RSA);
        priv[CKA_DECRYPT] = priv[CKA_UNWRAP] = boolBytes(true);
        pub[CKA_ENCRYPT] = pub[CKA_WRAP] = boolBytes(true);
        // The modulus, the public exponent and the size go on both keys. The private exponent, the
        // primes and the CRT values go on the private key only, and any missing one throws from
        // bnParam.
        priv[CKA_MODULUS] = pub[CKA_MODULUS] = bnParam(key, OSSL_PKEY_PARAM_RSA_N);
        priv[CKA_PUBLIC_EXPONENT] = pub[CKA_PUBLIC_EXPONENT] = bnParam(key, OSSL_PKEY_PARAM_RSA_E);
        priv[CKA_MODULUS_BITS] = pub[CKA_MODULUS_BITS] = ulongBytes(static_cast<CK_ULONG>(EVP_PKEY_get_bits(key)));
        priv[CKA_PRIVATE_EXPONENT] = bnParam(key, OSSL_PKEY_PARAM_RSA_D);
        priv[CKA_PRIME_1] = bnParam(key, OSSL_PKEY_PARAM_RSA_FACTOR1);
        priv[CKA_PRIME_2] = bnParam(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
        priv[CKA_EXPONENT_1] = bnParam(key, OSSL_PKEY_PARAM_RSA_EXPONENT1);
        priv[CKA_EXPONENT_2] = bnParam(key, OSSL_PKEY_PARAM_RSA_EXPONENT2);
        priv[CKA_COEFFICIENT] = bnParam(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    } else if (EVP_PKEY_is_a(key, "EC")) {
        priv[CKA_KEY_TYPE] = pub[CKA_KEY_TYPE] = ulongBytes(CKK_EC);
        priv[CKA_DERIVE] = boolBytes(true);
        char group[64];
        if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) != 1)
            throw std::runtime_error("EC key without a named curve");
        ObjPtr curve(OBJ_txt2obj(group, 0));
        if (!curve) throw std::runtime_error(std::string("unknown curve ") + group);
        priv[CKA_EC_PARAMS] = pub[CKA_EC_PARAMS] = der(curve.get(), i2d_ASN1_OBJECT);
        priv[CKA_VALUE] = bnParam(key, OSSL_PKEY_PARAM_PRIV_KEY, (EVP_PKEY_get_bits(key) + 7) / 8);
        unsigned char point[256];
        std::size_t pointSize = 0;
        // The point is wrapped as tag 0x04 with one length byte, the DER short form, which covers
        // at most 127 bytes, so larger points throw. A 65-byte P-256 point becomes 0x04 0x41
        // followed by its 65 bytes.
        if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &pointSize) != 1 ||
            pointSize > 127)
            throw std::runtime_error("cannot read the EC public point");
        // CKA_EC_POINT holds the point as a DER OCTET STRING.
        Bytes encoded{0x04, static_cast<unsigned char>(pointSize)};
        encoded.insert(encoded.end(), point, point + pointSize);
        pub[CKA_EC_POINT] = encoded;
    } else {
        throw std::runtime_error("only RSA and EC demo keys are supported");
    }
    out.push_back(std::move(priv));
    out.push_back(std::move(pub));
}

}  // namespace

// Yields the certificate, the private key and the public key in that order, each left out when its
// PEM is empty. A PEM that does not parse throws with the label named.
std::vector<AttrMap> pemObjects(const PemContent& content) {
    std::vector<AttrMap> objects;
    Bytes subject;
    if (!content.certificatePem.empty()) {
        const BioPtr bio = memoryBio(content.certificatePem);
        const X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!cert) throw std::runtime_error("unreadable certificate for " + content.label);
        objects.push_back(certificateObject(cert.get(), content));
        subject = objects.back()[CKA_SUBJECT];
    }
    if (!content.keyPem.empty()) {
        const BioPtr bio = memoryBio(content.keyPem);
        const KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        if (!key) throw std::runtime_error("unreadable key for " + content.label);
        keyPair(key.get(), subject, content, objects);
    }
    return objects;
}

}  // namespace zvst
