// The validity period of a certificate, or the usage period of its private
// key, read from the object's JSON description and weighed against a moment.
// Stateless; dates are local-time texts "%Y-%m-%d %H:%M:%S" without a zone.
#pragma once

#include <nlohmann/json.hpp>

#include <ctime>
#include <optional>
#include <string>

namespace Utils {

struct CertificateValidity {
    std::optional<std::tm> notBefore;  // first moment of validity
    std::optional<std::tm> notAfter;   // last moment of validity (no longer valid at it)
};

// The numbers travel unchanged to the object summary widget.
enum ValidityStatus : int {
    Valid = 0,
    Expired = 1,
    NotYetValid = 2,
};

// "/validity/notBefore" and "/validity/notAfter". A description without
// "validity" raises the JSON library's out_of_range; a "validity" that is
// not an object gives no dates.
CertificateValidity getValidity(const nlohmann::ordered_json& object);

// The dates of the first "privateKeyUsagePeriod" extension; none when the
// description has no such extension.
CertificateValidity getKeyValidity(const nlohmann::ordered_json& object);

// A ValidityStatus: the period holds its first second but not its last;
// not yet valid wins over expired. The dates are read as local time.
int validityStatus(const CertificateValidity& validity, std::time_t now);

// The date text as a broken-down time; fields the text does not give are 0.
std::tm parseDateTime(const std::string& text);

} // namespace Utils
