// Labels of the certificate's own fields: top-level keys, validity, name
// attributes, signature and public key algorithms, and the date words.
#include "frontend/common/label_lookup.h"
#include "frontend/common/translation.h"

namespace Utils::Labels {

// Replaces each certificate-field table with what translated() builds from its key-to-text pairs.
// The N_() marks only flag the texts for the catalogue; the lookup happens here, in the locale
// current at fill time.
void fillCertificateLabels(LabelTables& tables)
{
    // Keyed by the top-level member names: parseString, parseSignatureAlgorithm and
    // parseDistinguishedName look their row label up here by the member's key.
    tables.topLevelLabels = translated({
        {"serialNumber", N_("Serial number")},
        {"signatureAlgorithm", N_("Signature algorithm")},
        {"issuer", N_("Issuer")},
        {"validity", N_("Validity")},
        {"subject", N_("Subject")},
        {"subjectPublicKeyInfo", N_("Subject public key information")},
        {"issuerUniqueId", N_("Issuer unique identifier")},
        {"subjectUniqueId", N_("Subject unique identifier")},
        {"name", N_("Name")},
    });
    // Keyed by the members of "validity"; parseValidity labels each date it finds through this
    // table.
    tables.validityLabels = translated({
        {"notBefore", N_("Valid from")},
        {"notAfter", N_("Valid until")},
    });
    // Most ids are the attribute names; the catalogue holds the readable text.
    tables.nameLabels = translated({
        {"commonName", N_("commonName")},
        {"surname", N_("surname")},
        {"givenName", N_("givenName")},
        {"countryName", N_("countryName")},
        {"stateOrProvinceName", N_("stateOrProvince")},
        {"localityName", N_("locality")},
        {"streetAddress", N_("streetAddress")},
        {"organizationName", N_("organization")},
        {"organizationUnitName", N_("organizationUnit")},
        {"title", N_("title")},
        {"emailAddress", N_("emailAddress")},
        {"OGRN", N_("OGRN")},
        {"SNILS", N_("SNILS")},
        {"INN", N_("INN")},
        {"INNLE", N_("INNLE")},
        {"OGRNIP", N_("OGRNIP")},
    });
    // Keyed by the algorithm texts of the description. parseSignatureAlgorithm adds any text
    // missing here as its own label, so this table grows while rows are made and a refill drops
    // those additions.
    tables.signatureAlgorithmLabels = translated({
        {"md5-rsa", N_("MD5-RSA")},
        {"sha1-rsa", N_("SHA1-RSA")},
        {"sha256-rsa", N_("SHA256-RSA")},
        {"sha384-rsa", N_("SHA384-RSA")},
        {"sha512-rsa", N_("SHA512-RSA")},
        {"sha1-ecdsa", N_("SHA1-ECDSA")},
        {"sha256-ecdsa", N_("SHA256-ECDSA")},
        {"sha384-ecdsa", N_("SHA384-ECDSA")},
        {"sha512-ecdsa", N_("SHA512-ECDSA")},
        {"gost94-gost2001", N_("GOST R 34.10-2001")},
        {"gost2012_256-gost2012", N_("GOST R 34.10-2012 256 bit")},
        {"gost2012_512-gost2012", N_("GOST R 34.10-2012 512 bit")},
    });
    // Three member labels, then algorithm names that are their own ids.
    tables.publicKeyLabels = translated({
        {"value", N_("Public key")},
        {"id", N_("Public key identifier")},
        {"parameters", N_("Public key parameters")},
        {"rsa", N_("rsa")},
        {"ecdsa", N_("ecdsa")},
        {"gost94-gost2001", N_("gost94-gost2001")},
        {"gost2001", N_("gost2001")},
        {"gost2012_256", N_("gost2012_256")},
        {"gost2012_512", N_("gost2012_512")},
        {"gost2012-256-gost2012", N_("gost2012-256-gost2012")},
    });
}

// Fills the month names and the two common words that formatDate and the private key usage rows
// read.
void fillDateLabels(LabelTables& tables)
{
    // Indexed by tm_mon, with 0 for January, the same keys monthNames uses.
    static const char* const months[] = {
        N_("january"), N_("february"), N_("march"),     N_("april"),   N_("may"),      N_("june"),
        N_("july"),    N_("august"),   N_("september"), N_("october"), N_("november"), N_("december"),
    };
    // emplace keeps an existing entry, so without the clear a refill in another locale would keep
    // the old names.
    tables.monthNames.clear();
    for (std::int32_t month = 0; month < 12; ++month) {
        // For example, months[2] is stored under key 2 and is the month formatDate shows for a
        // date in March.
        tables.monthNames.emplace(month, translateToQString(months[month]).toStdString());
    }
    // "y." follows the year in formatDate; "Not set" stands in for a missing key usage date or a
    // missing period extension.
    tables.commonLabels = translated({
        {"y.", N_("y.")},
        {"Not set", N_("Not set")},
    });
}

} // namespace Utils::Labels
