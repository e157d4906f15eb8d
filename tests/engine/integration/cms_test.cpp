// CMS EnvelopedData to GOST recipients and CMS signatures with GOST keys,
// through OpenSSL's CMS functions with the program's engine as the default.
// Keys and certificates: certtool's, shared with the on-token key tests.
#include "integration_support.h"

#include <gnutls/gnutls.h>
#include <gnutls/pkcs7.h>
#include <gnutls/x509.h>
#include <openssl/cms.h>
#include <openssl/objects.h>
#include <openssl/x509_vfy.h>

#include <string>

namespace {

using namespace zv_int;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)>;

// ZV_P11_FIXTURES is the fixture folder the build supplies.
std::string fixture(const std::string& name) { return std::string(ZV_P11_FIXTURES) + "/" + name; }

// Long enough that a byte flipped in the middle of the encrypted content lies inside the cipher
// text.
const std::string kContent = "Content for the GOST recipient: more than one block of cipher text, "
                             "so that a flipped byte lands inside the encrypted stream.";

struct Party {
    const char* name;  // fixture prefix
    int keyNid, digestNid;
};
const Party kParties[] = {{"gost256", NID_id_GostR3410_2012_256, NID_id_GostR3411_2012_256},
                          {"gost512", NID_id_GostR3410_2012_512, NID_id_GostR3411_2012_512}};

struct Keys {
    X509Ptr cert{nullptr, X509_free};
    PkeyPtr key{nullptr, EVP_PKEY_free};
};

// The checks are EXPECTs, so a missing file gives a Keys with null members; callers assert on them
// before use.
Keys load(const Party& party) {
    Keys k;
    k.cert = readCert(fixture(std::string(party.name) + ".cert.pem"));
    k.key = readPrivateKey(fixture(std::string(party.name) + ".key.pem"));
    EXPECT_NE(k.cert, nullptr) << party.name;
    EXPECT_NE(k.key, nullptr) << party.name;
    return k;
}

Bytes toDer(CMS_ContentInfo* cms) { return derOf(i2d_CMS_ContentInfo, static_cast<const CMS_ContentInfo*>(cms)); }

CmsPtr fromDer(const Bytes& der) {
    // d2i_CMS_ContentInfo advances the pointer it is given, so it gets a local copy and der stays
    // untouched. A malformed input gives a null CmsPtr.
    const unsigned char* in = der.data();
    return CmsPtr(d2i_CMS_ContentInfo(nullptr, &in, static_cast<long>(der.size())), CMS_ContentInfo_free);
}

// The decrypted content, or "<refused>". CMS_DEBUG_DECRYPT: without it OpenSSL
// hides a failed key transport behind a random content key.
std::string decrypt(const Bytes& der, const Keys& keys) {
    CmsPtr cms = fromDer(der);
    if (!cms) return "<undecodable>";
    BioPtr out(BIO_new(BIO_s_mem()), BIO_free);
    if (CMS_decrypt(cms.get(), keys.key.get(), keys.cert.get(), nullptr, out.get(), CMS_BINARY | CMS_DEBUG_DECRYPT) != 1)
        return "<refused>";
    char* data = nullptr;
    const long len = BIO_get_mem_data(out.get(), &data);
    // The data pointer refers to memory owned by the BIO, so it is copied into the string before
    // out frees it.
    return std::string(data, static_cast<std::size_t>(len));
}

// An envelope to the certificate; with a transport name ("magma",
// "kuznyechik") the recipient's key context is told the key export to use.
Bytes envelope(X509* cert, const EVP_CIPHER* cipher, const char* transport) {
    auto in = memBio(kContent);
    // CMS_PARTIAL stops CMS_encrypt from finishing, so a recipient can be added and configured
    // before CMS_final. CMS_KEY_PARAM keeps the recipient's key context open for the "cipher"
    // control.
    const unsigned flags = CMS_BINARY | CMS_PARTIAL | CMS_KEY_PARAM;
    CmsPtr cms(CMS_encrypt(nullptr, nullptr, cipher, flags), CMS_ContentInfo_free);
    // Any failure returns empty bytes, which the callers treat as failure and report with the
    // drained error reasons.
    if (!cms) return {};
    CMS_RecipientInfo* ri = CMS_add1_recipient_cert(cms.get(), cert, flags);
    if (ri == nullptr) return {};
    if (transport != nullptr &&
        EVP_PKEY_CTX_ctrl_str(CMS_RecipientInfo_get0_pkey_ctx(ri), "cipher", transport) != 1)
        return {};
    if (CMS_final(cms.get(), in.get(), nullptr, flags) != 1) return {};
    return toDer(cms.get());
}

// EnvelopedData: [0] { version, recipientInfos SET { ktri { version, rid,
// keyEncryptionAlgorithm, encryptedKey } }, encryptedContentInfo { type,
// algorithm, [0] encryptedContent }, ... }
struct EnvelopeParts {
    Der encryptedKey, encryptedContent;
    int keyAlgNid = 0, contentAlgNid = 0;
};

EnvelopeParts parts(const Bytes& der) {
    EnvelopeParts p;
    const Der root = derAt(der, 0);
    // The root's child 1 is the [0] wrapper, and its child 0 is the EnvelopedData. In that, child
    // 1 is the recipientInfos set, whose first element is the key transport recipient.
    const Der env = derChild(der, derChild(der, root, 1), 0);
    const Der ktri = derChild(der, derChild(der, env, 1), 0);
    p.encryptedKey = derChild(der, ktri, 3);
    const Der eci = derChild(der, env, 2);
    p.encryptedContent = derChild(der, eci, 2);
    auto oidNid = [&](const Der& algorithm) {
        const Der oid = derChild(der, algorithm, 0);
        // Backing up two bytes from start reaches the OID's tag and length, so d2i_ASN1_OBJECT
        // gets the whole element. This holds while the length fits in one byte, as for any OID
        // under 128 bytes.
        const unsigned char* at = der.data() + oid.start - 2;
        ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &at, static_cast<long>(oid.length + 2));
        const int nid = OBJ_obj2nid(obj);
        ASN1_OBJECT_free(obj);
        return nid;
    };
    p.keyAlgNid = oidNid(derChild(der, ktri, 2));
    p.contentAlgNid = oidNid(derChild(der, eci, 1));
    return p;
}

struct EnvelopeCase {
    const char* cipher;     // content cipher
    const char* transport;  // "cipher" control of the recipient; nullptr: default
    int keyAlg256, keyAlg512;  // expected key encryption algorithm per recipient
    bool contentAuthenticated;
};

// With a KExp15 transport the recipient info names the KExp15 algorithm for either key size. The
// CTR-ACPKM-OMAC ciphers carry a MAC over the content, while plain gost89 does not.
const EnvelopeCase kEnvelopes[] = {
    {"kuznyechik-ctr-acpkm-omac", "kuznyechik", NID_kuznyechik_kexp15, NID_kuznyechik_kexp15, true},
    {"magma-ctr-acpkm-omac", "magma", NID_magma_kexp15, NID_magma_kexp15, true},
    // The RFC 4357 transport names the key's own algorithm.
    {"gost89", nullptr, NID_id_GostR3410_2012_256, NID_id_GostR3410_2012_512, false},
};

TEST(IntegrationCmsEnvelope, RoundTripsToGostRecipientsAndRefusesTampering) {
    for (const Party& party : kParties) {
        const Keys keys = load(party);
        ASSERT_TRUE(keys.cert && keys.key);
        for (const EnvelopeCase& c : kEnvelopes) {
            SCOPED_TRACE(std::string(party.name) + " " + c.cipher);
            const EVP_CIPHER* cipher = EVP_get_cipherbyname(c.cipher);
            ASSERT_NE(cipher, nullptr);
            const Bytes der = envelope(keys.cert.get(), cipher, c.transport);
            ASSERT_FALSE(der.empty()) << testing::PrintToString(drainReasons());

            const EnvelopeParts p = parts(der);
            // The expected key-encryption algorithm depends on the party's key size, because the
            // RFC 4357 transport names the key's own algorithm.
            EXPECT_EQ(p.keyAlgNid, party.keyNid == NID_id_GostR3410_2012_256 ? c.keyAlg256 : c.keyAlg512);
            EXPECT_EQ(p.contentAlgNid, EVP_CIPHER_get_nid(cipher));
            EXPECT_EQ(decrypt(der, keys), kContent);

            // A changed wrapped key never yields a content key.
            Bytes badKey = der;
            // Byte 8 of the encryptedKey contents is changed; the engine must refuse it with its
            // invalid-key reason, not hand back a wrong content key.
            badKey[p.encryptedKey.start + 8] ^= 0x01;
            EXPECT_EQ(decrypt(badKey, keys), "<refused>");
            EXPECT_TRUE(hasReason(drainReasons(), engReason(ZV_ENG_R_CRYPT_INVALID_KEY)));

            // A changed cipher text is caught where the cipher carries a MAC.
            Bytes badContent = der;
            badContent[p.encryptedContent.start + p.encryptedContent.length / 2] ^= 0x01;
            const std::string got = decrypt(badContent, keys);
            if (c.contentAuthenticated)
                EXPECT_EQ(got, "<refused>");
            else
                EXPECT_NE(got, kContent);
            // Draining here keeps this round's reasons out of the next round's hasReason check.
            drainReasons();
        }
    }
}

TEST(IntegrationCmsEnvelope, OnlyTheRecipientsKeyOpensIt) {
    const Keys k256 = load(kParties[0]), k512 = load(kParties[1]);
    const Bytes der = envelope(k256.cert.get(), EVP_get_cipherbyname("gost89"), nullptr);
    ASSERT_FALSE(der.empty());
    // Another key with the recipient's certificate: the key agreement differs.
    Keys wrong;
    // X509_dup gives wrong its own certificate, since Keys frees its cert and k256 still owns the
    // original.
    wrong.cert.reset(X509_dup(k256.cert.get()));
    wrong.key = readPrivateKey(fixture("peer256.key.pem"));
    ASSERT_TRUE(wrong.key);
    EXPECT_EQ(decrypt(der, wrong), "<refused>");
    EXPECT_TRUE(hasReason(drainReasons(), engReason(ZV_ENG_R_CRYPT_INVALID_KEY)));
}

// GnuTLS's verdict on a detached signature over content, with the signer's certificate.
int gnutlsVerifyDetached(const Bytes& der, const std::string& certPath, const std::string& content) {
    const std::string certPem = readFile(certPath);
    gnutls_pkcs7_t p7 = nullptr;
    gnutls_x509_crt_t crt = nullptr;
    gnutls_pkcs7_init(&p7);
    gnutls_x509_crt_init(&crt);
    // gnutls_datum_t has a non-const data pointer, hence the casts on buffers this function only
    // passes in.
    gnutls_datum_t sig{const_cast<unsigned char*>(der.data()), static_cast<unsigned>(der.size())};
    gnutls_datum_t pem{reinterpret_cast<unsigned char*>(const_cast<char*>(certPem.data())),
                       static_cast<unsigned>(certPem.size())};
    gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(content.data())),
                        static_cast<unsigned>(content.size())};
    // Each step runs only if the previous one returned 0, so the result is 0 for a valid signature
    // or the first GnuTLS error code.
    int rc = gnutls_pkcs7_import(p7, &sig, GNUTLS_X509_FMT_DER);
    if (rc == 0) rc = gnutls_x509_crt_import(crt, &pem, GNUTLS_X509_FMT_PEM);
    // The 0 after crt selects the first signer, and the last 0 passes no flags.
    if (rc == 0) rc = gnutls_pkcs7_verify_direct(p7, crt, 0, &data, 0);
    gnutls_x509_crt_deinit(crt);
    gnutls_pkcs7_deinit(p7);
    return rc;
}

// The trust store: the self-signed signer certificate, whatever today's date.
std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> trusting(X509* cert) {
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    X509_STORE_add_cert(store.get(), cert);
    // The certificate is self-signed, so it serves as its own trust anchor, and NO_CHECK_TIME lets
    // verification ignore its validity dates.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_NO_CHECK_TIME);
    return store;
}

TEST(IntegrationCmsSigned, SignsWithGostAlgorithmsAndVerifies) {
    for (const Party& party : kParties) {
        SCOPED_TRACE(party.name);
        const Keys keys = load(party);
        ASSERT_TRUE(keys.cert && keys.key);
        // Each party signs twice, once with the content attached and once detached.
        for (const unsigned detached : {0u, unsigned{CMS_DETACHED}}) {
            auto in = memBio(kContent);
            CmsPtr cms(CMS_sign(keys.cert.get(), keys.key.get(), nullptr, in.get(), CMS_BINARY | detached),
                       CMS_ContentInfo_free);
            ASSERT_NE(cms, nullptr) << testing::PrintToString(drainReasons());

            CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
            ASSERT_NE(si, nullptr);
            X509_ALGOR *digestAlg = nullptr, *signatureAlg = nullptr;
            CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digestAlg, &signatureAlg);
            const ASN1_OBJECT* oid = nullptr;
            int paramType = 0;
            X509_ALGOR_get0(&oid, &paramType, nullptr, digestAlg);
            EXPECT_EQ(OBJ_obj2nid(oid), party.digestNid);
            // Both the digest and the signature algorithm identifiers must carry an explicit NULL
            // parameter, and the signature OID is the key algorithm's.
            EXPECT_EQ(paramType, V_ASN1_NULL);
            X509_ALGOR_get0(&oid, &paramType, nullptr, signatureAlg);
            EXPECT_EQ(OBJ_obj2nid(oid), party.keyNid);
            EXPECT_EQ(paramType, V_ASN1_NULL);

            // Through DER and back, as a receiver gets it.
            CmsPtr received = fromDer(toDer(cms.get()));
            ASSERT_NE(received, nullptr);
            auto store = trusting(keys.cert.get());
            auto content = memBio(kContent);
            // A detached signature needs the content supplied again; an attached one carries its
            // own, so null is passed.
            EXPECT_EQ(CMS_verify(received.get(), nullptr, store.get(), detached ? content.get() : nullptr, nullptr,
                                 CMS_BINARY),
                      1)
                << testing::PrintToString(drainReasons());

            if (detached) {
                // GnuTLS returns 0 for a valid signature, so its success and its refusal are
                // checked separately.
                EXPECT_EQ(gnutlsVerifyDetached(toDer(cms.get()), fixture(std::string(party.name) + ".cert.pem"), kContent),
                          0);
                std::string changed = kContent;
                // Changing one bit of byte 3 must make both OpenSSL and GnuTLS refuse the
                // signature over that content.
                changed[3] ^= 0x01;
                auto other = memBio(changed);
                EXPECT_EQ(CMS_verify(received.get(), nullptr, store.get(), other.get(), nullptr, CMS_BINARY), 0);
                EXPECT_NE(gnutlsVerifyDetached(toDer(cms.get()), fixture(std::string(party.name) + ".cert.pem"), changed),
                          0);
                // Draining here keeps the reasons from the expected refusals out of later checks.
                drainReasons();
            }
        }
    }
}

TEST(IntegrationCmsSigned, ChangedSignatureIsRefused) {
    const Keys keys = load(kParties[0]);
    auto in = memBio(kContent);
    CmsPtr cms(CMS_sign(keys.cert.get(), keys.key.get(), nullptr, in.get(), CMS_BINARY), CMS_ContentInfo_free);
    ASSERT_NE(cms, nullptr);
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
    ASN1_OCTET_STRING* sig = CMS_SignerInfo_get0_signature(si);
    // A GOST R 34.10-2012 256-bit signature is 64 bytes.
    ASSERT_EQ(ASN1_STRING_length(sig), 64);
    Bytes changed(ASN1_STRING_get0_data(sig), ASN1_STRING_get0_data(sig) + 64);
    changed[10] ^= 0x01;
    // The change is written back into the SignerInfo inside cms, so the following verify sees the
    // altered signature.
    ASN1_OCTET_STRING_set(sig, changed.data(), 64);
    auto store = trusting(keys.cert.get());
    EXPECT_EQ(CMS_verify(cms.get(), nullptr, store.get(), nullptr, nullptr, CMS_BINARY), 0);
    drainReasons();
}

}  // namespace
