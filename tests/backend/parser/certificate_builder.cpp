/*
 * Builds self-signed version 3 certificates in memory for parser tests: a fixed serial, a CN
 * subject copied as issuer, a fixed validity period and the public half of one P-256 key. Each
 * RawExtension is appended in the given order, as its dotted OID with the hex content wrapped in
 * an OCTET STRING and its critical flag, without any check of that content. The certificate is
 * then signed with SHA-256 by the same key, so signature and public key always match.
 */
#include "certificate_builder.h"

#include "tests/support/hex_bytes.h"

#include <gtest/gtest.h>

#include <openssl/ec.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

namespace parser_test {
namespace {

EVP_PKEY* signingKey() {
    // Generated on the first call and reused for the rest of the process, so every built
    // certificate carries the same key.
    static const Backend::EvpPkeyHandle key(EVP_EC_gen("P-256"));
    return key.get();
}

}  // namespace

Backend::X509Handle certificateWith(const std::vector<RawExtension>& extensions) {
    Backend::X509Handle certificate(X509_new());
    X509_set_version(certificate.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 7);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Built"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    ASN1_TIME_set_string(X509_getm_notBefore(certificate.get()), "20240305140709Z");
    ASN1_TIME_set_string(X509_getm_notAfter(certificate.get()), "20340305140709Z");
    X509_set_pubkey(certificate.get(), signingKey());

    for (const auto& raw : extensions) {
        // The flag 1 makes OpenSSL accept only the dotted numeric form, never a short or long
        // name.
        const Backend::Asn1ObjectHandle object(OBJ_txt2obj(raw.oid.c_str(), 1));
        const Backend::Bytes content = zv_support::fromHex(raw.derHex);
        const Backend::Asn1OctetStringHandle data(ASN1_OCTET_STRING_new());
        // The content is stored as given, so malformed DER reaches the certificate unchanged.
        ASN1_OCTET_STRING_set(data.get(), content.data(), static_cast<int>(content.size()));
        X509_EXTENSION* extension = X509_EXTENSION_create_by_OBJ(nullptr, object.get(), raw.critical ? 1 : 0, data.get());
        EXPECT_NE(extension, nullptr) << raw.oid;
        // X509_add_ext stores its own copy, so the extension is freed right after. Position -1
        // appends, which keeps the caller's order.
        X509_add_ext(certificate.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signed after all extensions are added, since adding one later would invalidate the
    // signature.
    EXPECT_GT(X509_sign(certificate.get(), signingKey(), EVP_sha256()), 0);
    return certificate;
}

}  // namespace parser_test
