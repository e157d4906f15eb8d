// Extensions about the key: identifiers, usages, constraints and the private
// key's usage period.
#include "backend/source/parser/der_parser_exception.h"
#include "backend/source/parser/extension_parsers.h"
#include "backend/source/parser/ossl_to_string.h"

#include <array>
#include <utility>

namespace Backend {
namespace {

using detail::decodeExtension;
using detail::extensionEntry;

// Used by every parser here except parseExtKeyUsage whenever OpenSSL cannot decode the extension
// value, so no decoded field is read through a null pointer.
[[noreturn]] void undecodable() {
    throw DerParserException("extension value cannot be decoded");
}

// Indexed by KeyUsage bit number, so the order must follow RFC 5280 bit assignments: index 0 is
// digitalSignature and index 8 is decipherOnly.
constexpr std::array<const char*, 9> keyUsageNames = {
    "digitalSignature", "nonRepudiation", "keyEncipherment", "dataEncipherment", "keyAgreement",
    "keyCertSign",      "cRLSign",        "encipherOnly",    "decipherOnly",
};

}  // namespace

// Writes only the identifier parts that are present. When none of the three is set, the entry gets
// no value key at all.
json parseAuthorityKeyIdentifier(X509_EXTENSION* extension) {
    json entry = extensionEntry("authorityKeyIdentifier", extension);
    const auto identifier = decodeExtension<AUTHORITY_KEYID, AUTHORITY_KEYID_free>(extension);
    if (!identifier) undecodable();
    json value = json::object();
    if (identifier->keyid != nullptr) value["keyIdentifier"] = ossl_to_hex_string(identifier->keyid);
    if (identifier->issuer != nullptr) value["certIssuer"] = parseGeneralNames(identifier->issuer);
    if (identifier->serial != nullptr) value["certSerialNumber"] = ossl_to_string(identifier->serial);
    if (!value.empty()) entry["value"] = std::move(value);
    return entry;
}

// An undecodable value throws instead of yielding an entry without a value.
json parseSubjectKeyIdentifier(X509_EXTENSION* extension) {
    json entry = extensionEntry("subjectKeyIdentifier", extension);
    const auto identifier = decodeExtension<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>(extension);
    if (!identifier) undecodable();
    entry["value"] = ossl_to_hex_string(identifier.get());
    return entry;
}

// Each bit is tested in its byte with a top-bit-first mask. A bit string shorter than nine bits
// stops the loop early, so missing trailing usages are simply absent. Example: a first byte of
// 0xA0 sets bits 0 and 2, giving digitalSignature and keyEncipherment. With no bit set, the value
// key is never created.
json parseKeyUsage(X509_EXTENSION* extension) {
    json entry = extensionEntry("keyUsage", extension);
    const auto usage = decodeExtension<ASN1_BIT_STRING, ASN1_BIT_STRING_free>(extension);
    if (!usage) undecodable();
    const int length = ASN1_STRING_length(usage.get());
    const unsigned char* bytes = ASN1_STRING_get0_data(usage.get());
    // RFC 5280 numbering: bit 0 is the top bit of the first byte.
    for (std::size_t bit = 0; bit < keyUsageNames.size(); ++bit) {
        const int byte = static_cast<int>(bit / 8);
        if (byte >= length) break;
        if (bytes[byte] & (0x80 >> (bit % 8))) entry["value"].push_back(keyUsageNames[bit]);
    }
    return entry;
}

// ca is always written as a boolean. pathLenConstraint is written only when present and
// non-negative, because ASN1_INTEGER_get yields a negative number on failure.
json parseBasicConstraints(X509_EXTENSION* extension) {
    json entry = extensionEntry("basicConstraints", extension);
    const auto constraints = decodeExtension<BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free>(extension);
    if (!constraints) undecodable();
    json value = json::object();
    value["ca"] = constraints->ca != 0;
    if (constraints->pathlen != nullptr) {
        const long pathLength = ASN1_INTEGER_get(constraints->pathlen);
        if (pathLength >= 0) value["pathLenConstraint"] = pathLength;
    }
    entry["value"] = std::move(value);
    return entry;
}

// Unlike the other parsers, an undecodable value is not an error here: the count stays zero and
// the entry has no value key. Each usage OID is listed in order as ossl_to_string renders it.
json parseExtKeyUsage(X509_EXTENSION* extension) {
    json entry = extensionEntry("extKeyUsage", extension);
    const auto usages = decodeExtension<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>(extension);
    const int count = usages ? sk_ASN1_OBJECT_num(usages.get()) : 0;
    for (int i = 0; i < count; ++i) entry["value"].push_back(ossl_to_string(sk_ASN1_OBJECT_value(usages.get(), i)));
    return entry;
}

// Either time may be absent. With neither present, the entry carries no value.
json parsePrivateKeyUsagePeriod(X509_EXTENSION* extension) {
    json entry = extensionEntry("privateKeyUsagePeriod", extension);
    const auto period = decodeExtension<PKEY_USAGE_PERIOD, PKEY_USAGE_PERIOD_free>(extension);
    if (!period) undecodable();
    json value = json::object();
    if (period->notBefore != nullptr) value["notBefore"] = ossl_to_string(period->notBefore);
    if (period->notAfter != nullptr) value["notAfter"] = ossl_to_string(period->notAfter);
    if (!value.empty()) entry["value"] = std::move(value);
    return entry;
}

}  // namespace Backend
