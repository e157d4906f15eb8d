// Names of extended key usage purposes and policies, by dotted OID.
#include "frontend/common/label_lookup.h"
#include "frontend/common/translation.h"

namespace Utils::Labels {

namespace {

// Both prefixes end in a dot, so appending a suffix adds the next arcs of the OID directly.
const char* const treasuryPrefix = "1.2.643.3.61.1.1.6.502710.3.4.1.";
const char* const procurementPrefix = "1.2.643.3.61.502710.1.6.";

// Plain concatenation: under(procurementPrefix, "3.4.1") gives "1.2.643.3.61.502710.1.6.3.4.1".
std::string under(const char* prefix, const char* suffix)
{
    return std::string(prefix) + suffix;
}

} // namespace

// Builds a local table from three sources: full OIDs, then treasury and procurement suffixes
// joined to their prefixes. It is moved into the record only at the end, replacing the earlier key
// purpose table.
void fillKeyPurposeLabels(LabelTables& tables)
{
    // OIDs written out in full, with translated labels.
    LabelTable table = translated({
        {"1.3.6.1.4.1.311.20.2.2", N_("Smart card log on")},
        {"1.3.6.555555", N_("WIFI")},
        {"1.3.6.1.4.1.5147.11.1.2", N_("GF11")},
        {"1.3.6.1.5.5.7.3.1", N_("Server authentication")},
        {"1.3.6.1.5.5.7.3.2", N_("Client authentication")},
        {"1.3.6.1.5.5.7.3.3", N_("Code signing")},
        {"1.3.6.1.5.5.7.3.4", N_("Email protection")},
        {"1.3.6.1.5.5.7.3.8", N_("Time stamping")},
        {"1.3.6.1.5.5.7.3.9", N_("OCSP signing")},
        {"1.2.643.2.1.6.8.5", N_("Document signing")},
        {"1.2.643.2.2.34.6", N_("Registration Authority user, HTTP, TLS client")},
        {"1.2.643.3.7.8.1", N_("Qualified certificate")},
        {"1.2.643.3.251.5.1", N_("Technological")},
        {"1.2.643.3.251.5.2.4", N_("ORD4")},
        {"1.2.643.3.251.5.2.5", N_("ORD5")},
        {"1.2.643.3.251.5.2.6", N_("ORD6")},
        {"1.2.643.3.251.6", N_("GF06")},
        {"1.2.643.3.251.8", N_("GF09")},
        {"1.2.643.3.251.8.1", N_("GF09-admin")},
        {"1.2.643.3.251.8.2", N_("GF09-authorized")},
        {"1.2.643.3.251.9", N_("Certificate request verify")},
        {"1.2.643.3.251.10.13", N_("Restriction")},
    });

    // Short suffixes whose full OID is the treasury prefix plus the number, e.g. "10" gives the
    // prefix followed by 10. Labels are message ids, translated in the loop below.
    const std::pair<const char*, const char*> treasury[] = {
        {"2", N_("FTAS2")},   {"3", N_("FTAS3")},   {"4", N_("FTAS4")},   {"5", N_("FTAS5")},
        {"6", N_("FTAS6")},   {"7", N_("FTAS7")},   {"8", N_("FTAS8")},   {"9", N_("FTAS9")},
        {"10", N_("FTAS10")}, {"11", N_("FTAS11")}, {"13", N_("FTAS13")}, {"14", N_("FTAS14")},
    };
    // The one label kept as it is, in every language.
    table.emplace(under(treasuryPrefix, "1"), "для АСФК");
    // emplace never overwrites: a key already present keeps its first label. That includes suffix
    // "1", added just above.
    for (const auto& [number, label] : treasury) {
        // Translated the same way translated() does it, through translateToQString and then to
        // UTF-8 std::string.
        table.emplace(under(treasuryPrefix, number), translateToQString(label).toStdString());
    }

    const std::pair<const char*, const char*> procurement[] = {
        {"1", N_("Technological")},
        {"2", N_("Certificate request")},
        {"3.1", N_("GF04")},
        {"3.2", N_("GF03")},
        {"3.3", N_("GF02")},
        {"3.4", N_("GF05")},
        {"3.4.1", N_("GF05-customer")},
        {"3.4.1.1", N_("GF05-customer-admin")},
        {"3.4.1.2", N_("GF05-customer-authorized")},
        {"3.4.1.3", N_("GF05-customer-sign")},
        {"3.4.1.4", N_("GF05-customer-template")},
        {"3.4.2", N_("GF05-authorized")},
        {"3.4.2.1", N_("GF05-authorized-admin")},
        {"3.4.2.2", N_("GF05-authorized-authorized")},
        {"3.4.2.3", N_("GF05-authorized-template")},
        {"3.4.3", N_("GF05-specializedOrg")},
        {"3.4.3.1", N_("GF05-specializedOrg-admin")},
        {"3.4.3.2", N_("GF05-specializedOrg-authorized")},
        {"3.4.4", N_("GF05-supervising")},
        {"3.4.4.1", N_("GF05-supervising-admin")},
        {"3.4.4.2", N_("GF05-supervising-authorized")},
        {"3.4.5", N_("GF05-financial")},
        {"3.4.5.1", N_("GF05-financial-admin")},
        {"3.4.5.2", N_("GF05-financial-authorized")},
        {"3.4.6", N_("GF05-siteOperator")},
        {"3.4.6.1", N_("GF05-siteOperator-admin")},
        {"3.4.6.2", N_("GF05-siteOperator-authorized")},
        {"3.4.7", N_("GF05-tradingOperator")},
        {"3.4.7.1", N_("GF05-tradingOperator-admin")},
        {"3.4.7.2", N_("GF05-tradingOperator-authorized")},
        {"4", N_("GF06")},
    };
    // Same emplace rule as above: the first entry for a key wins.
    for (const auto& [suffix, label] : procurement) {
        table.emplace(under(procurementPrefix, suffix), translateToQString(label).toStdString());
    }

    // A purpose with no name of its own: shown by its OID, like any other.
    table.emplace("1.2.643.5.1.24.2.43", "1.2.643.5.1.24.2.43");

    // Moved in, so the local table is left empty and the record owns the entries.
    tables.keyPurposeLabels = std::move(table);
}

} // namespace Utils::Labels
