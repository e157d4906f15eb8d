// Extensions that list names and places: alternative names, policies,
// CRL distribution points and information access.
#include "backend/source/parser/extension_parsers.h"
#include "backend/source/parser/ossl_to_string.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace Backend {
namespace {

using detail::decodeExtension;
using detail::extensionEntry;

// Indexed by ReasonFlags bit number: bit 0 is unused, bit 1 is keyCompromise, and so on through
// bit 8, aACompromise.
constexpr std::array<const char*, 9> crlReasonNames = {
    "unused",     "keyCompromise",        "cACompromise",    "affiliationChanged", "superseded",
    "cessationOfOperation", "certificateHold", "privilegeWithdrawn", "aACompromise",
};

// Six known policy OIDs are reported by short name. Any other policy is returned exactly as
// ossl_to_string renders it.
std::string policyName(const ASN1_OBJECT* policy) {
    std::string text = ossl_to_string(policy);
    static constexpr std::pair<std::string_view, const char*> names[] = {
        {"1.2.643.100.113.1", "dsToolKc1"}, {"1.2.643.100.113.2", "dsToolKc2"}, {"1.2.643.100.113.3", "dsToolKc3"},
        {"1.2.643.100.113.4", "dsToolKv1"}, {"1.2.643.100.113.5", "dsToolKv2"}, {"1.2.643.100.113.6", "dsToolKa1"},
    };
    for (const auto& [oid, name] : names)
        if (text == oid) return name;
    return text;
}

// Two access methods get names. Any other method stays as ossl_to_string's text.
std::string accessMethodName(const ASN1_OBJECT* method) {
    std::string text = ossl_to_string(method);
    if (text == "1.3.6.1.5.5.7.48.1") return "networkAccess";
    if (text == "1.3.6.1.5.5.7.48.2") return "caProviderAccess";
    return text;
}

// There is no decode check here: an undecodable value passes a null list to parseGeneralNames, and
// whatever that returns becomes the value.
json alternativeName(const char* id, X509_EXTENSION* extension) {
    json entry = extensionEntry(id, extension);
    const auto names = decodeExtension<GENERAL_NAMES, GENERAL_NAMES_free>(extension);
    entry["value"] = parseGeneralNames(names.get());
    return entry;
}

// Builds an object with up to three keys, each written only when its field is present; the caller
// drops points that end up empty. A name of type 0 is a full GeneralNames list. Any other type is
// a relative name, whose attributes are merged one by one into a single object.
json distributionPoint(const DIST_POINT* point) {
    json result = json::object();
    if (point->distpoint != nullptr) {
        const DIST_POINT_NAME* name = point->distpoint;
        if (name->type == 0) {
            result["distributionPoint"] = {{"fullName", parseGeneralNames(name->name.fullname)}};
        } else {
            json relative;
            for (int i = 0; i < sk_X509_NAME_ENTRY_num(name->name.relativename); ++i)
                mergeNameEntry(relative, parseNameEntry(sk_X509_NAME_ENTRY_value(name->name.relativename, i)));
            result["distributionPoint"] = {{"nameRelativeToCRLIssuer", std::move(relative)}};
        }
    }
    // Tests all nine reason bits. A bit string that is present but has none of them set still
    // writes reasons, as null, because the json was never filled.
    if (point->reasons != nullptr) {
        json reasons;
        for (std::size_t bit = 0; bit < crlReasonNames.size(); ++bit)
            if (ASN1_BIT_STRING_get_bit(point->reasons, static_cast<int>(bit))) reasons.push_back(crlReasonNames[bit]);
        result["reasons"] = std::move(reasons);
    }
    if (point->CRLissuer != nullptr) result["cRLIssuer"] = parseGeneralNames(point->CRLissuer);
    return result;
}

}  // namespace

json parseSubjectAltName(X509_EXTENSION* extension) {
    return alternativeName("subjectAltName", extension);
}

json parseIssuerAltName(X509_EXTENSION* extension) {
    return alternativeName("issuerAltName", extension);
}

// An undecodable value gives an entry without a value rather than an error. Each policy
// contributes its name in order; qualifiers are not listed.
json parseCertificatePolicies(X509_EXTENSION* extension) {
    json entry = extensionEntry("certificatePolicies", extension);
    const auto policies = decodeExtension<CERTIFICATEPOLICIES, CERTIFICATEPOLICIES_free>(extension);
    const int count = policies ? sk_POLICYINFO_num(policies.get()) : 0;
    for (int i = 0; i < count; ++i)
        entry["value"].push_back(policyName(sk_POLICYINFO_value(policies.get(), i)->policyid));
    return entry;
}

// Points with none of the three fields are skipped, so value can be absent even when the list
// decoded.
json parseCrlDistributionPoints(X509_EXTENSION* extension) {
    json entry = extensionEntry("cRLDistributionPoints", extension);
    const auto points = decodeExtension<CRL_DIST_POINTS, CRL_DIST_POINTS_free>(extension);
    const int count = points ? sk_DIST_POINT_num(points.get()) : 0;
    for (int i = 0; i < count; ++i) {
        json point = distributionPoint(sk_DIST_POINT_value(points.get(), i));
        if (!point.empty()) entry["value"].push_back(std::move(point));
    }
    return entry;
}

// Only each description's access method is listed, not its location. An undecodable value leaves
// the entry without a value.
json parseInfoAccess(X509_EXTENSION* extension) {
    json entry = extensionEntry("infoAccess", extension);
    const auto access = decodeExtension<AUTHORITY_INFO_ACCESS, AUTHORITY_INFO_ACCESS_free>(extension);
    const int count = access ? sk_ACCESS_DESCRIPTION_num(access.get()) : 0;
    for (int i = 0; i < count; ++i)
        entry["value"].push_back(accessMethodName(sk_ACCESS_DESCRIPTION_value(access.get(), i)->method));
    return entry;
}

}  // namespace Backend
