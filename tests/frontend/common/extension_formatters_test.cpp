// The extension rows: each formatter, the plain row of an unknown extension,
// the "Not set" key-period rows, and where malformed values end the walk.
#include "object_display_test_support.h"

#include <string>

namespace display_test {
namespace {

using ExtensionFormatters = MessageIdLabels;

// The rows of a description holding only the given extension list.
Records extensionRows(const std::string& list)
{
    // Splices the list text in as the value of a lone "extensions" member, so the argument must
    // itself be valid JSON, an array or null here; json::parse throws on anything else before the
    // parser ever sees it.
    return Parser().parse(json::parse(R"({"extensions": )" + list + "}"));
}

// These two rows, each with a false critical flag rather than no flag, are what the expectations
// show appended after any extension list that holds no privateKeyUsagePeriod entry.
const Record keyFromNotSet{"Key is valid from", "Not set", false};
const Record keyUntilNotSet{"Key is valid until", "Not set", false};

// The rows of one extension, before the default key-period rows.
Records rowsOf(const std::string& extension)
{
    // Wraps the single extension in a list, so the result is that extension's rows followed by the
    // default key-period pair.
    Records rows = extensionRows("[" + extension + "]");
    // Drops the pair only when it is exactly the last two rows; the size check keeps an empty or
    // one-row result untouched. For example, keyUsage with digitalSignature gives three rows here
    // and rowsOf returns the first one.
    if (rows.size() >= 2 && rows[rows.size() - 2] == keyFromNotSet && rows.back() == keyUntilNotSet) {
        rows.resize(rows.size() - 2);
    }
    return rows;
}

// The default pair trails the list: it comes after the keyUsage row, not before it.
TEST_F(ExtensionFormatters, KeyUsageAloneEndsWithNotSetKeyPeriod)
{
    EXPECT_EQ(extensionRows(R"([{"id": "keyUsage", "critical": true, "value": ["digitalSignature"]}])"),
              (Records{{"Key usage", "Digital signature", true}, keyFromNotSet, keyUntilNotSet}));
}

// When privateKeyUsagePeriod is present, its two rows stand in its place ahead of
// subjectKeyIdentifier, a missing notBefore still reads "Not set", and no second default pair is
// added at the end.
TEST_F(ExtensionFormatters, KeyPeriodRowsStandWhereTheExtensionIs)
{
    EXPECT_EQ(extensionRows(R"([{"id": "privateKeyUsagePeriod", "critical": false, "value": {"notAfter": "2025-01-31 10:00:00"}},
                               {"id": "subjectKeyIdentifier", "critical": false, "value": "ab01"}])"),
              (Records{{"Key is valid from", "Not set", false},
                       {"Key is valid until", "31 january 2025 y. 10:00:00", false},
                       {"Subject key identifier", "ab01", false}}));
    // Without an extension list there are no key-period rows at all.
    EXPECT_EQ(Parser().parse(json::parse(R"({"name": "n"})")).size(), 1u);
    // A list the writer could not fill (null) still gets them.
    EXPECT_EQ(extensionRows("null"), (Records{keyFromNotSet, keyUntilNotSet}));
}

TEST_F(ExtensionFormatters, EachExtensionRow)
{
    // Each case is one extension object and the rows expected from it once rowsOf has removed the
    // default pair.
    struct Case {
        const char* extension;
        Records expected;
    };
    // The cases show the formatter rules: an unknown identificationKind value gives an empty
    // value; value lists join with ", " and general names with "\n"; extKeyUsage entries ending .1
    // and .12 read as 1 and 12 months while ".x" reads as 0; and unknown OIDs stay as written.
    const Case cases[] = {
        // Unknown extension: its OID and hexadecimal content, no flag when none given.
        {R"({"id": "1.2.3.4", "value": "0500"})", {{"1.2.3.4", "0500", {}}}},
        {R"({"id": "subjectSignTool", "critical": false, "value": "Sign Tool"})", {{"Subject sign tool", "Sign Tool", false}}},
        {R"({"id": "identificationKind", "critical": false, "value": "remoteSystem"})", {{"Identification kind", "ESIA/EBS", false}}},
        {R"({"id": "identificationKind", "critical": false, "value": "byPigeon"})", {{"Identification kind", "", false}}},
        {R"({"id": "keyUsage", "critical": true, "value": ["digitalSignature", "keyEncipherment"]})",
         {{"Key usage", "Digital signature, Key encipherment", true}}},
        {R"({"id": "keyUsage", "critical": true, "value": []})", {{"Key usage", "", true}}},
        // The writer leaves out "value" when no bit is set.
        {R"({"id": "keyUsage", "critical": true})", {{"Key usage", "", true}}},
        {R"({"id": "certificatePolicies", "critical": false, "value": ["dsToolKc1", "2.5.29.32.0"]})",
         {{"Certificate policies", "dsToolKc1, 2.5.29.32.0", false}}},
        {R"({"id": "infoAccess", "critical": false, "value": ["networkAccess", "caProviderAccess"]})",
         {{"Authority information access", "Network access, CA provider access", false}}},
        {R"({"id": "extKeyUsage", "critical": false, "value": ["1.3.6.1.5.5.7.3.2", "1.2.643.3.7.0.1.12", "1.2.3.4.5"]})",
         {{"Extension key usage", "Client authentication, Certificate valid for 12 months, 1.2.3.4.5", false}}},
        {R"({"id": "extKeyUsage", "critical": false, "value": ["1.2.643.3.7.0.1.1", "1.2.643.3.7.0.1.x"]})",
         {{"Extension key usage", "Certificate valid for 1 month, Certificate valid for 0 months", false}}},
        {R"({"id": "basicConstraints", "critical": true, "value": {"ca": true, "pathLenConstraint": 0}})",
         {{"Basic constraints", "CA = true, Path length constraint = 0", true}}},
        {R"({"id": "basicConstraints", "critical": true, "value": {"ca": false}})", {{"Basic constraints", "CA = false", true}}},
        {R"({"id": "issuerSignTool", "critical": false, "value": {"signTool": "Tool \"1\"", "cATool": "Средство"}})",
         {{"Issuer sign tool", R"(Signature tool = "Tool \"1\"", CA tool = "Средство")", false}}},
        {R"({"id": "subjectAltName", "critical": false, "value": [{"id": "otherName", "value": {"typeId": "1.3.6.1.4.1.311.20.2.3", "value": "7570"}},
                                                                  {"id": "dNSName", "value": "www.example.org"}]})",
         {{"Subject alternative name", "otherName(1.3.6.1.4.1.311.20.2.3) = 7570\ndNSName = www.example.org", false}}},
        {R"({"id": "subjectAltName", "critical": false, "value": [{"id": "directoryName", "value": {"countryName": "RU", "commonName": "Dir"}},
                                                                  {"id": "uniformResourceIdentifier", "value": "https://example.org/"}]})",
         {{"Subject alternative name", "countryName = RU\ncommonName = Dir\nuniformResourceIdentifier = https://example.org/", false}}},
        {R"({"id": "subjectAltName", "critical": false, "value": null})", {{"Subject alternative name", "", false}}},
        {R"({"id": "issuerAltName", "critical": false, "value": [{"id": "rfc822Name", "value": "ca@example.org"}]})",
         {{"Issuer alternative name", "rfc822Name = ca@example.org", false}}},
        // One line per member, each ended by a line break; the issuer has no label line.
        {R"({"id": "authorityKeyIdentifier", "critical": false,
             "value": {"keyIdentifier": "3cc0", "certIssuer": [{"id": "dNSName", "value": "ca.example.org"}], "certSerialNumber": "7f"}})",
         {{"Authority key identifier", "Key identifier = 3cc0\ndNSName = ca.example.org\nCertificate serial number = 7f\n", false}}},
        {R"({"id": "authorityKeyIdentifier", "critical": false})", {{"Authority key identifier", "", false}}},
    };
    // Streaming the extension text into the message makes a failing case name its own input.
    for (const auto& c : cases) {
        EXPECT_EQ(rowsOf(c.extension), c.expected) << c.extension;
    }
}

// Only the first distribution point is shown: in the first case the second point's cRLIssuer never
// appears. Each part that is present gets a heading line ending in ":" followed by its content,
// and an empty array gives an empty value.
TEST_F(ExtensionFormatters, CrlDistributionPointShowsTheFirstPointInSections)
{
    struct Case {
        const char* points;
        const char* text;
    };
    // The null reasons case shows that the heading is still written, with an empty body after its
    // line break.
    const Case cases[] = {
        {R"([{"distributionPoint": {"fullName": [{"id": "uniformResourceIdentifier", "value": "http://crl/ca.crl"}]}},
             {"cRLIssuer": [{"id": "dNSName", "value": "second"}]}])",
         "Full name:\nuniformResourceIdentifier = http://crl/ca.crl"},
        {R"([{"distributionPoint": {"nameRelativeToCRLIssuer": {"commonName": "CRL Partition 7"}},
              "reasons": ["keyCompromise", "cACompromise"],
              "cRLIssuer": [{"id": "uniformResourceIdentifier", "value": "http://issuer/"}]}])",
         "Name relative to CRL issuer:\ncommonName = CRL Partition 7\nReasons:\nKey compromise, CA compromise"},
        {R"([{"cRLIssuer": [{"id": "uniformResourceIdentifier", "value": "http://issuer/"}]}])",
         "CRL issuer:\nuniformResourceIdentifier = http://issuer/"},
        {R"([{"reasons": null}])", "Reasons:\n"},
        {"[]", ""},
    };
    for (const auto& c : cases) {
        // Each points array becomes the value of a cRLDistributionPoints extension whose critical
        // member is false, which is why every expected row carries false.
        const std::string extension = std::string(R"({"id": "cRLDistributionPoints", "critical": false, "value": )") + c.points + "}";
        EXPECT_EQ(rowsOf(extension), (Records{{"cRL distribution points", c.text, false}})) << c.points;
    }
}

// A malformed extension loses every extension row; the rows of the members
// before the list stay.
TEST_F(ExtensionFormatters, MalformedExtensionEndsTheWalk)
{
    // Each entry breaks one shape rule: a non-boolean critical, an unknown basicConstraints
    // member, a numeric subjectKeyIdentifier value, a numeric id, a general name without a value,
    // and an extension that is not an object.
    const char* const malformed[] = {
        R"({"id": "keyUsage", "critical": "yes", "value": []})",
        R"({"id": "basicConstraints", "critical": true, "value": {"ca": true, "depth": 2}})",
        R"({"id": "subjectKeyIdentifier", "critical": false, "value": 17})",
        R"({"id": 5, "critical": false, "value": "00"})",
        R"({"id": "subjectAltName", "critical": false, "value": [{"id": "dNSName"}]})",
        R"("keyUsage")",
    };
    for (const char* extension : malformed) {
        // A well-formed extension comes before the bad one and subjectUniqueId comes after the
        // list, yet neither appears in the expected rows. So one bad entry discards the whole
        // list's rows and stops the walk before any later member, leaving only the "Name" row
        // parsed earlier.
        const std::string document = std::string(R"({"name": "n", "extensions": [{"id": "1.2.3", "value": "00"}, )") +
                                     extension + R"(], "subjectUniqueId": "ff"})";
        EXPECT_EQ(Parser().parse(json::parse(document)), (Records{{"Name", "n", {}}})) << extension;
    }
}

TEST_F(ExtensionFormatters, RussianRows)
{
    // Refills the tables from the Russian catalogue; the fixture's TearDown switches back, so
    // later tests see message ids again.
    useLanguage(true);
    // The counts 1, 3, 12 and 21 pick different Russian noun forms by number, while "ЦС = true"
    // shows the boolean left untranslated.
    EXPECT_EQ(extensionRows(R"([{"id": "extKeyUsage", "critical": false,
                                 "value": ["1.2.643.3.7.0.1.1", "1.2.643.3.7.0.1.3", "1.2.643.3.7.0.1.12", "1.2.643.3.7.0.1.21"]},
                                {"id": "basicConstraints", "critical": true, "value": {"ca": true}}])"),
              (Records{{"Улучшенный ключ",
                        "Сертификат действителен 1 месяц, Сертификат действителен 3 месяца, "
                        "Сертификат действителен 12 месяцев, Сертификат действителен 21 месяц",
                        false},
                       {"Основные ограничения", "ЦС = true", true},
                       {"Закрытый ключ действителен с", "Не задано", false},
                       {"Закрытый ключ действителен по", "Не задано", false}}));
}

} // namespace
} // namespace display_test
