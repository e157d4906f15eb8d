// The validity helpers over a table of periods and moments, with the local
// time zone pinned: the dates are local-time texts.
#include "frontend/common/certificate_validity.h"
#include "tests/support/time_zone.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Utils::CertificateValidity;
using json = nlohmann::ordered_json;
using zv_support::TimeZone;

// The calendar time of a UTC date text.
std::time_t utc(const char* text)
{
    // timegm reads the parsed fields as UTC whatever zone is pinned, so "now" texts are instants
    // while period texts stay local: "2024-01-01 00:00:00" gives 1704067200.
    std::tm date = Utils::parseDateTime(text);
    return ::timegm(&date);
}

// A null text leaves that end of the period open.
std::optional<std::tm> date(const char* text)
{
    if (text == nullptr) {
        return std::nullopt;
    }
    return Utils::parseDateTime(text);
}

TEST(ValidityStatus, ClassifiesMomentsAgainstThePeriod)
{
    // With the zone at UTC the local period dates and the UTC moments read alike, so each row
    // compares plain texts.
    const TimeZone zone("UTC0");
    struct Case {
        const char* notBefore;
        const char* notAfter;
        const char* now;
        int status;
    };
    const Case cases[] = {
        {nullptr, "2020-01-01 00:00:00", "2024-01-01 00:00:00", Utils::Expired},
        {nullptr, "2030-01-01 00:00:00", "2024-01-01 00:00:00", Utils::Valid},
        {"2030-01-01 00:00:00", nullptr, "2024-01-01 00:00:00", Utils::NotYetValid},
        {"2020-01-01 00:00:00", nullptr, "2024-01-01 00:00:00", Utils::Valid},
        {nullptr, nullptr, "2024-01-01 00:00:00", Utils::Valid},
        // The first second belongs to the period, the last one does not.
        {"2024-01-01 00:00:00", "2025-01-01 00:00:00", "2024-01-01 00:00:00", Utils::Valid},
        {"2024-01-01 00:00:00", "2025-01-01 00:00:00", "2023-12-31 23:59:59", Utils::NotYetValid},
        {"2024-01-01 00:00:00", "2025-01-01 00:00:00", "2024-12-31 23:59:59", Utils::Valid},
        {"2024-01-01 00:00:00", "2025-01-01 00:00:00", "2025-01-01 00:00:00", Utils::Expired},
        // An end before the start: not yet valid wins over expired.
        {"2025-01-01 00:00:00", "2024-01-01 00:00:00", "2024-06-01 00:00:00", Utils::NotYetValid},
        {"2025-01-01 00:00:00", "2024-01-01 00:00:00", "2025-06-01 00:00:00", Utils::Expired},
        // Before 1970.
        {"1930-01-01 00:00:00", "1969-12-31 23:59:59", "1950-06-01 12:00:00", Utils::Valid},
        {"1930-01-01 00:00:00", "1969-12-31 23:59:59", "1970-01-01 00:00:00", Utils::Expired},
        // A text that is no date reads as the last day of 1899: long past.
        {nullptr, "", "1950-01-01 00:00:00", Utils::Expired},
        {"not a date", nullptr, "1950-01-01 00:00:00", Utils::Valid},
    };
    // The failure text shows each open end as "-".
    for (const auto& c : cases) {
        const CertificateValidity validity{date(c.notBefore), date(c.notAfter)};
        EXPECT_EQ(Utils::validityStatus(validity, utc(c.now)), c.status)
            << (c.notBefore ? c.notBefore : "-") << " .. " << (c.notAfter ? c.notAfter : "-") << " at " << c.now;
    }
}

TEST(ValidityStatus, ReadsTheDatesAsLocalTime)
{
    // The period is built before any zone is pinned: its dates are only fields, and the zone in
    // force at the validityStatus call decides their instant.
    const CertificateValidity validity{date("2024-01-01 12:00:00"), std::nullopt};
    const std::time_t tenUtc = utc("2024-01-01 10:00:00");
    {
        const TimeZone zone("UTC0");
        EXPECT_EQ(Utils::validityStatus(validity, tenUtc), Utils::NotYetValid);
    }
    {
        const TimeZone zone("<+0530>-5:30");  // 12:00 there is 06:30 UTC
        EXPECT_EQ(Utils::validityStatus(validity, tenUtc), Utils::Valid);
    }
}

// A summer date means summer time: 12:00 EDT is 16:00 UTC, not 17:00.
TEST(ValidityStatus, SummerDatesEndAtTheirSummerTimeInstant)
{
    // Summer time runs from March's second Sunday to November's first, so 2024-07-01 is at -4
    // hours and 2024-01-15 at -5, where 12:00 is 17:00 UTC.
    const TimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    const CertificateValidity validity{date("2024-01-15 12:00:00"), date("2024-07-01 12:00:00")};
    // The last second before the end is still valid, the end instant itself is not.
    EXPECT_EQ(Utils::validityStatus(validity, utc("2024-07-01 15:59:59")), Utils::Valid);
    EXPECT_EQ(Utils::validityStatus(validity, utc("2024-07-01 16:00:00")), Utils::Expired);
    EXPECT_EQ(Utils::validityStatus(validity, utc("2024-01-15 16:59:59")), Utils::NotYetValid);
    EXPECT_EQ(Utils::validityStatus(validity, utc("2024-01-15 17:00:00")), Utils::Valid);
    // The caller's record is not normalised.
    EXPECT_EQ(validity.notAfter->tm_isdst, 0);
    // Normalised, July 1st of 2024 would have day of year 182 (31+29+31+30+31+30); it stays 0.
    EXPECT_EQ(validity.notAfter->tm_yday, 0);
}

TEST(ParseDateTime, FillsWhatTheTextGivesAndLeavesTheRestZero)
{
    // Years count from 1900 and months from 0, as in std::tm: 2024-03 gives 124 and 2.
    struct Case {
        const char* text;
        int year, month, day, hour, minute, second;
    };
    // Parsing stops where the text stops matching: "2024-03" leaves the day 0, and "05.03.2024"
    // takes 5 as the year (5 - 1900) and nothing more. A text that is no date leaves every field
    // 0, which is day 0 of January 1900, the last day of 1899.
    const Case cases[] = {
        {"2024-03-05 14:03:09", 124, 2, 5, 14, 3, 9},
        {"1930-01-01 00:00:00", 30, 0, 1, 0, 0, 0},
        {"2024-03", 124, 2, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
        {"garbage", 0, 0, 0, 0, 0, 0},
        {"05.03.2024", 5 - 1900, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::tm time = Utils::parseDateTime(c.text);
        EXPECT_EQ(time.tm_year, c.year) << c.text;
        EXPECT_EQ(time.tm_mon, c.month) << c.text;
        EXPECT_EQ(time.tm_mday, c.day) << c.text;
        EXPECT_EQ(time.tm_hour, c.hour) << c.text;
        EXPECT_EQ(time.tm_min, c.minute) << c.text;
        EXPECT_EQ(time.tm_sec, c.second) << c.text;
        // These three are never filled from the text and stay 0 in every case.
        EXPECT_EQ(time.tm_isdst, 0) << c.text;
        EXPECT_EQ(time.tm_wday, 0) << c.text;
        EXPECT_EQ(time.tm_yday, 0) << c.text;
    }
}

// The ASSERTs return from this helper, so the dereferences below run only when presence matches;
// only the years are compared.
void expectDates(const CertificateValidity& validity, std::optional<int> fromYear, std::optional<int> untilYear)
{
    ASSERT_EQ(validity.notBefore.has_value(), fromYear.has_value());
    ASSERT_EQ(validity.notAfter.has_value(), untilYear.has_value());
    if (fromYear) {
        EXPECT_EQ(validity.notBefore->tm_year + 1900, *fromYear);
    }
    if (untilYear) {
        EXPECT_EQ(validity.notAfter->tm_year + 1900, *untilYear);
    }
}

TEST(GetValidity, ReadsTheCertificatePeriod)
{
    // A full period and one with only an end; an empty, null or string validity yields no dates,
    // and with no dates any moment, even 0, is valid.
    expectDates(Utils::getValidity(json::parse(
                    R"({"serialNumber": "01", "validity": {"notBefore": "2024-01-01 00:00:00", "notAfter": "2034-01-01 00:00:00"}})")),
                2024, 2034);
    expectDates(Utils::getValidity(json::parse(R"({"validity": {"notAfter": "2034-01-01 00:00:00"}})")), std::nullopt, 2034);
    for (const char* text : {R"({"validity": {}})", R"({"validity": null})", R"({"validity": "2024"})"}) {
        const CertificateValidity validity = Utils::getValidity(json::parse(text));
        expectDates(validity, std::nullopt, std::nullopt);
        EXPECT_EQ(Utils::validityStatus(validity, 0), Utils::Valid) << text;
    }
}

TEST(GetValidity, RaisesTheJsonErrorsForMissingOrMalformedPeriods)
{
    // JSON errors are not caught: a missing validity key raises out_of_range, a document that is
    // no object and a numeric date raise type_error.
    EXPECT_THROW(Utils::getValidity(json::parse(R"({"keyInfo": null})")), json::out_of_range);
    EXPECT_THROW(Utils::getValidity(json::parse("[1]")), json::type_error);
    EXPECT_THROW(Utils::getValidity(json::parse(R"({"validity": {"notBefore": 20240101}})")), json::type_error);
}

// Only elements whose id is privateKeyUsagePeriod count, and only the first of them.
TEST(GetKeyValidity, ReadsTheFirstPrivateKeyUsagePeriodOnly)
{
    struct Case {
        const char* document;
        std::optional<int> from;
        std::optional<int> until;
    };
    const Case cases[] = {
        {R"({"validity": {}})", std::nullopt, std::nullopt},
        {R"({"extensions": null})", std::nullopt, std::nullopt},
        {R"({"extensions": [{"id": "keyUsage", "value": ["cRLSign"]}]})", std::nullopt, std::nullopt},
        {R"({"extensions": [{"id": "privateKeyUsagePeriod", "critical": false,
              "value": {"notBefore": "2024-03-05 14:07:09", "notAfter": "2025-03-05 14:07:09"}}]})", 2024, 2025},
        {R"({"extensions": [{"id": "privateKeyUsagePeriod", "value": {"notAfter": "2025-03-05 14:07:09"}}]})",
         std::nullopt, 2025},
        // Elements without an id, or null, are passed over.
        {R"({"extensions": [null, {"critical": true}, {"id": "privateKeyUsagePeriod", "value": {"notBefore": "2024-03-05 14:07:09"}}]})",
         2024, std::nullopt},
        // The first period counts even when it has no dates.
        {R"({"extensions": [{"id": "privateKeyUsagePeriod", "critical": false},
              {"id": "privateKeyUsagePeriod", "value": {"notBefore": "2024-03-05 14:07:09"}}]})",
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        expectDates(Utils::getKeyValidity(json::parse(c.document)), c.from, c.until);
    }
    // An array document gives an open period here, while getValidity raises type_error for one.
    expectDates(Utils::getKeyValidity(json::parse("[]")), std::nullopt, std::nullopt);
    // An extension that is a string, or a period date that is a number, raises type_error.
    EXPECT_THROW(Utils::getKeyValidity(json::parse(R"({"extensions": ["keyUsage"]})")), json::type_error);
    EXPECT_THROW(Utils::getKeyValidity(json::parse(
                     R"({"extensions": [{"id": "privateKeyUsagePeriod", "value": {"notAfter": 5}}]})")),
                 json::type_error);
}

} // namespace
