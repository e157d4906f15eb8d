// One GOST key held both as the token's PKCS#11 objects and in a CSP
// container on the same token: the running backend lists it once, naming both
// providers. The CSP is the CryptoAPI stand-in (its folder is on this test's
// library path) and the package probe sees a stand-in dpkg that has every
// package the CryptoPro provider needs.
#include "capi_stand_in.h"

#include "tests/backend/interface/interface_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/x509.h>

#include <stdlib.h>

namespace {

using namespace cryptopro_test;
using ObjectType = Backend::Types::Object::ObjectType;

constexpr std::uint64_t kSerial = 0x3B1E0A6C;
const std::string kAllPackages =
    "cprocsp-rdr-pcsc-64 cprocsp-rdr-zorvana-64 cprocsp-rdr-cpfkc-64 cprocsp-rdr-cryptoki-64";

using X509PubkeyHandle = std::unique_ptr<X509_PUBKEY, decltype(&X509_PUBKEY_free)>;

// The SubjectPublicKeyInfo of a DER certificate or of a DER public key.
X509PubkeyHandle publicKeyInfo(const Bytes& der, bool isCertificate) {
    const unsigned char* in = der.data();
    if (!isCertificate) return X509PubkeyHandle(d2i_X509_PUBKEY(nullptr, &in, static_cast<long>(der.size())), X509_PUBKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &in, static_cast<long>(der.size())), X509_free);
    if (!x509) return X509PubkeyHandle(nullptr, X509_PUBKEY_free);
    return X509PubkeyHandle(X509_PUBKEY_dup(X509_get_X509_PUBKEY(x509.get())), X509_PUBKEY_free);
}

// A 256-bit GOST public key as the token's key object holds it: CKA_VALUE,
// the 64 key bytes that the subjectPublicKey BIT STRING wraps in an OCTET
// STRING, and CKA_GOSTR3410_PARAMS, the curve OID that opens the algorithm's
// parameter SEQUENCE (with CKA_GOSTR3411_PARAMS naming the digest).
struct TokenKey {
    Bytes value;
    Bytes curve;
};

TokenKey tokenKey(const X509_PUBKEY* key) {
    TokenKey result;
    const unsigned char* bits = nullptr;
    int length = 0;
    X509_ALGOR* algorithm = nullptr;
    X509_PUBKEY_get0_param(nullptr, &bits, &length, &algorithm, key);
    if (length == 66 && bits[0] == 0x04 && bits[1] == 0x40) result.value.assign(bits + 2, bits + length);

    const void* parameters = nullptr;
    int parameterType = 0;
    X509_ALGOR_get0(nullptr, &parameterType, &parameters, algorithm);
    if (parameterType != V_ASN1_SEQUENCE) return result;
    const auto* sequence = static_cast<const ASN1_STRING*>(parameters);
    const unsigned char* p = ASN1_STRING_get0_data(sequence);
    long contentLength = 0;
    int tag = 0;
    int cls = 0;
    ASN1_get_object(&p, &contentLength, &tag, &cls, ASN1_STRING_length(sequence));
    const unsigned char* oid = p;
    ASN1_get_object(&p, &contentLength, &tag, &cls, contentLength);
    result.curve.assign(oid, p + contentLength);
    return result;
}

// DER of id-tc26-gost3411-12-256: the digest of a 256-bit GOST R 34.10-2012 key.
constexpr char kStreebog256Oid[] = "06082a85030701010202";

nlohmann::json publicKeyObject(const std::string& ckaId, const TokenKey& key) {
    return {{"attributes",
             {{"CKA_CLASS", "CKO_PUBLIC_KEY"}, {"CKA_KEY_TYPE", "CKK_GOSTR3410"}, {"CKA_TOKEN", true},
              {"CKA_ID", ckaId}, {"CKA_VALUE", hex(key.value)}, {"CKA_GOSTR3410_PARAMS", hex(key.curve)},
              {"CKA_GOSTR3411_PARAMS", kStreebog256Oid}}}};
}

// The certificate with its key pair in both places becomes one object; so
// does a key pair without certificate, which the engine describes from the
// token's key object exactly as certtool encoded it for the CSP.
TEST(SameKeyInBothProviders, IsListedOnceWithBothProviderTypes) {
    const Bytes certificate = fileBytes(fixture("gost2012-256.cert.der"));
    const Bytes barePublicKey = fileBytes(fixture("gost2012-256-bare.pub.der"));
    const TokenKey certificateKey = tokenKey(publicKeyInfo(certificate, true).get());
    const TokenKey bareKey = tokenKey(publicKeyInfo(barePublicKey, false).get());
    ASSERT_EQ(certificateKey.value.size(), 64u);
    ASSERT_EQ(bareKey.value.size(), 64u);

    interface_test::Folders folders;
    interface_test::tool({"demo"});
    interface_test::cloneToken("classic-key", "gost-key", "3B1E0A6C", [&](nlohmann::json& token) {
        token["objects"].push_back({{"attributes",
                                     {{"CKA_CLASS", "CKO_CERTIFICATE"}, {"CKA_CERTIFICATE_TYPE", "CKC_X_509"},
                                      {"CKA_TOKEN", true}, {"CKA_ID", "01"}, {"CKA_VALUE", hex(certificate)}}}});
        token["objects"].push_back(publicKeyObject("01", certificateKey));
        token["objects"].push_back(publicKeyObject("02", bareKey));
    });

    CapiStandIn capi;
    capi.configure(
        {{"containers",
          {{{"name", "cert"},
            {"uniqueName", "SCARD\\zorvana_3b1e0a6c\\0A00\\cert"},
            {"keys", {{{"certificate", "gost2012-256.cert.der"}, {"publicKey", "gost2012-256.pub.der"}}}}},
           {{"name", "bare"},
            {"uniqueName", "SCARD\\zorvana_3b1e0a6c\\0A00\\bare"},
            {"keys", {{{"publicKey", "gost2012-256-bare.pub.der"}}}}}}}});
    StubDpkg dpkg(kAllPackages, true);

    ASSERT_NO_THROW(Backend::initBackend());
    const auto tid = interface_test::tokenWithSerial(kSerial);
    const auto ids = Backend::getObjectList(tid);
    ASSERT_EQ(ids.size(), 2u);

    const Backend::Types::Object withCertificate = Backend::getObjectInfo(ids[0]);
    EXPECT_EQ(withCertificate.type, ObjectType::CertificateWithKey);
    EXPECT_EQ(withCertificate.providerTypes, (std::set<int>{0, 1}));
    EXPECT_EQ(nlohmann::json::parse(withCertificate.json).at("subject").at("commonName"), "CSP container 2012-256");

    const Backend::Types::Object keyPair = Backend::getObjectInfo(ids[1]);
    EXPECT_EQ(keyPair.type, ObjectType::KeyPair);
    EXPECT_EQ(keyPair.providerTypes, (std::set<int>{0, 1}));
    EXPECT_NO_THROW(Backend::deinitBackend());
}

}  // namespace
