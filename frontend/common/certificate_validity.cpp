#include "frontend/common/certificate_validity.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace Utils {

namespace {

using json = nlohmann::ordered_json;

void readDates(const json& period, CertificateValidity& validity)
{
    if (period.contains("notBefore")) {
        validity.notBefore = parseDateTime(period.at("notBefore").get<std::string>());
    }
    if (period.contains("notAfter")) {
        validity.notAfter = parseDateTime(period.at("notAfter").get<std::string>());
    }
}

// The texts carry no zone mark and are the machine's local time, summer
// time included: the C library decides whether summer time applies.
std::time_t calendarTime(std::tm date)
{
    date.tm_isdst = -1;
    return std::mktime(&date);
}

} // namespace

std::tm parseDateTime(const std::string& text)
{
    std::tm time{};
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> std::get_time(&time, "%Y-%m-%d %H:%M:%S");
    // Only what the text gives: the library may work out the weekday and
    // the day of the year, which nothing reads.
    time.tm_wday = 0;
    time.tm_yday = 0;
    return time;
}

CertificateValidity getValidity(const json& object)
{
    CertificateValidity validity;
    const json& period = object.at("validity");
    if (period.is_object()) {
        readDates(period, validity);
    }
    return validity;
}

CertificateValidity getKeyValidity(const json& object)
{
    CertificateValidity validity;
    if (!object.is_object() || !object.contains("extensions")) {
        return validity;
    }
    // A copy, so that asking an element for a member it lacks may add it:
    // an element without "id" never matches, one that is neither an object
    // nor null raises the library's type error.
    json extensions = object.at("extensions");
    for (auto& extension : extensions) {
        if (extension["id"] != "privateKeyUsagePeriod") {
            continue;
        }
        const json& value = extension["value"];
        if (value.is_object()) {
            readDates(value, validity);
        }
        break;
    }
    return validity;
}

int validityStatus(const CertificateValidity& validity, std::time_t now)
{
    if (validity.notBefore && std::difftime(now, calendarTime(*validity.notBefore)) < 0) {
        return NotYetValid;
    }
    if (!validity.notAfter) {
        return Valid;
    }
    return std::difftime(calendarTime(*validity.notAfter), now) <= 0 ? Expired : Valid;
}

} // namespace Utils
