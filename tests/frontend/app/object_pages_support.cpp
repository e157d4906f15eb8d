/*
 * Builds fixture data for the object page tests. certificateHex makes a fresh P-256 key, fills and
 * signs a certificate with it, and returns the DER bytes as hex. certificateObject wraps that hex
 * in a token-file object with certificate attributes. writeTokens runs the tool with "demo", then
 * clones the classic key into two more tokens carrying such certificates, so it must run before
 * any page reads tokens. waitForLoads lets a certificates page finish its outstanding loads.
 */
#include "tests/frontend/app/object_pages_support.h"

#include "frontend/app/pages/certificates.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/ui_wait.h"
#include "tests/support/generated_certificates.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace object_pages_test {

std::string certificateHex(const std::vector<std::pair<std::string, std::string>>& subject, long serial, int days)
{
    // Each call makes a new key, which is both the certificate's public key and its signer, so the
    // certificate is self-signed.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    // Days become seconds; the default 365 gives 365 * 86400 = 31536000. The cast to long keeps
    // the product out of int arithmetic.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(days) * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    for (const auto& [field, value] : subject) {
        X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
    }
    // The issuer is copied from the subject only after every entry is added, so the two names
    // match.
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    X509_sign(certificate.get(), key.get(), EVP_sha256());
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, which is why der is released
    // with OPENSSL_free after hexing.
    const int length = i2d_X509(certificate.get(), &der);
    std::string text = zv_support::hexText(der, length);
    OPENSSL_free(der);
    return text;
}

nlohmann::json certificateObject(const std::string& hex, unsigned char id)
{
    return {{"attributes",
             {{"CKA_CLASS", "CKO_CERTIFICATE"},
              {"CKA_CERTIFICATE_TYPE", "CKC_X_509"},
              {"CKA_TOKEN", true},
              {"CKA_ID", zv_support::hexText(&id, 1)},
              {"CKA_VALUE", hex}}}};
}

void writeTokens(int crowdedCertificates)
{
    interface_test::tool({"demo"});
    interface_test::cloneToken("classic-key", "markup-key", "3A5F00A1", [](nlohmann::json& token) {
        token["label"] = "Markup Key";
        token["objects"].push_back(
            certificateObject(certificateHex({{"O", "Org"}, {"CN", "<b>Bold</b><br>CA"}}, 1), 1));
        token["objects"].push_back(certificateObject(certificateHex({{"O", "Nameless Org"}}, 2), 2));
        token["totalMemory"] = 1 << 20;
    });
    interface_test::cloneToken("classic-key", "crowded-key", "3A5F00A2", [crowdedCertificates](nlohmann::json& token) {
        token["label"] = "Crowded Key";
        for (int n = 0; n < crowdedCertificates; ++n) {
            // Serials run from 1 and ids from 0. For example, n = 2 gives CN "Generated 2", serial
            // 3 and id 2.
            token["objects"].push_back(certificateObject(
                certificateHex({{"CN", "Generated " + std::to_string(n)}}, n + 1), static_cast<unsigned char>(n)));
        }
        token["totalMemory"] = 1 << 22;
    });
}

bool waitForLoads(Page::Certificates& page)
{
    // Returns whatever the wait helper reports once pendingLoads reaches zero, so a false result
    // means the loads did not finish in its time.
    return FrontendTest::waitUntil([&page] { return page.pendingLoads() == 0; });
}

} // namespace object_pages_test
