// Extension entries of the certificate document for contents the CLI cannot
// make: bit patterns, refused general names, empty and malformed values. A
// failing extension costs only itself and is logged.
#include "backend/source/parser/der_parser.h"
#include "certificate_builder.h"
#include "test_support.h"
#include "tests/backend/log_capture.h"

#include <gtest/gtest.h>

namespace parser_test {
namespace {

using Backend::json;

// One table row: a label shown through SCOPED_TRACE, the raw extension placed into a built
// certificate, the JSON entry the parser must produce, and the log text expected when the entry is
// dropped. `logged` defaults to null and is read only when `entry` is empty, so rows that expect
// an entry never set it.
struct ExtensionCase {
    const char* what;
    // Brace-initialised as {dotted OID, hex value} or {dotted OID, hex value, true}; the rows that
    // pass true expect "critical":true in their entry, and all others expect false.
    RawExtension extension;
    // The whole entry as JSON text; empty when the extension must be left out.
    const char* entry;
    // Must appear among the captured log texts when the entry is left out.
    const char* logged = nullptr;
};

// The rows cover three outcomes: a decoded entry, an entry with its value missing or null (key
// usage without a set bit, alternative names that do not decode), or the whole extension left out
// with a log line. Extensions without a registered name, name constraints among them, come back
// under their dotted id with the raw value as hex text.
const ExtensionCase kCases[] = {
    {"key usage in one byte", {"2.5.29.15", "03020186"},
     R"({"id":"keyUsage","critical":false,"value":["digitalSignature","keyCertSign","cRLSign"]})"},
    {"key usage in the second byte", {"2.5.29.15", "0303070080", true},
     R"({"id":"keyUsage","critical":true,"value":["decipherOnly"]})"},
    {"key usage without a set bit", {"2.5.29.15", "03020000"}, R"({"id":"keyUsage","critical":false})"},
    {"key usage without content bytes", {"2.5.29.15", "030100"}, R"({"id":"keyUsage","critical":false})"},
    {"key usage that is no bit string", {"2.5.29.15", "0500"}, "", "extension value cannot be decoded"},
    {"alternative names in order", {"2.5.29.17", "3022810d61406578616d706c652e6f7267820b6578616d706c652e6f726787040a000001"},
     R"({"id":"subjectAltName","critical":false,"value":[{"id":"rfc822Name","value":"a@example.org"},)"
     R"({"id":"dNSName","value":"example.org"},{"id":"iPAddress","value":"10.0.0.1"}]})"},
    {"IPv6 loopback", {"2.5.29.17", "3012871000000000000000000000000000000001"},
     R"({"id":"subjectAltName","critical":false,"value":[{"id":"iPAddress","value":"0000:0000:0000:0000:0000:0000:0000:0001"}]})"},
    {"otherName holding a UTF8String", {"2.5.29.18", "300da00b06032a0304a0040c026869"},
     R"({"id":"issuerAltName","critical":false,"value":[{"id":"otherName","value":{"typeId":"1.2.3.4","value":"6869"}}]})"},
    {"otherName holding a BOOLEAN", {"2.5.29.17", "300ca00a06032a0304a0030101ff"}, "",
     "unable to stringify specified ASN1_TYPE"},
    {"iPAddress of five bytes", {"2.5.29.17", "300787050a00000001"}, "", "invalid ip data length"},
    {"alternative names that do not decode", {"2.5.29.17", "0500"},
     R"({"id":"subjectAltName","critical":false,"value":null})"},
    {"empty alternative names", {"2.5.29.17", "3000"}, R"({"id":"subjectAltName","critical":false,"value":null})"},
    {"basic constraints without path length", {"2.5.29.19", "30030101ff", true},
     R"({"id":"basicConstraints","critical":true,"value":{"ca":true}})"},
    {"basic constraints of an end entity", {"2.5.29.19", "3000"},
     R"({"id":"basicConstraints","critical":false,"value":{"ca":false}})"},
    {"basic constraints with path length 0", {"2.5.29.19", "30060101ff020100"},
     R"({"id":"basicConstraints","critical":false,"value":{"ca":true,"pathLenConstraint":0}})"},
    {"policies by name or identifier", {"2.5.29.32", "301c300806062a850364710430060604551d2000300806062a8503647106"},
     R"({"id":"certificatePolicies","critical":false,"value":["dsToolKv1","2.5.29.32.0","dsToolKa1"]})"},
    {"information access methods",
     {"1.3.6.1.5.5.7.1.1", "3036301406082b060105050730018608687474703a2f2f6f301406082b060105050730028608687474703a2f2f63"
                           "300806032a0304860178"},
     R"({"id":"infoAccess","critical":false,"value":["networkAccess","caProviderAccess","1.2.3.4"]})"},
    {"identification kind 2", {"1.2.643.100.114", "020102"},
     R"({"id":"identificationKind","critical":false,"value":"remotePassport"})"},
    {"identification kind 0", {"1.2.643.100.114", "020100"},
     R"({"id":"identificationKind","critical":false,"value":"personal"})"},
    {"identification kind 7", {"1.2.643.100.114", "020107"}, "", "invalid identification kind value: 7"},
    {"identification kind of four bytes", {"1.2.643.100.114", "02020001"}, "",
     "identificationKind value has unexpected format"},
    {"identification kind that is no integer", {"1.2.643.100.114", "040101"}, "",
     "identificationKind value is not an integer"},
    {"identification kind of two value bytes", {"1.2.643.100.114", "020200"}, "",
     "identificationKind value is larger than expected"},
    {"distribution point with no reason set", {"2.5.29.31", "30053003810100"},
     R"({"id":"cRLDistributionPoints","critical":false,"value":[{"reasons":null}]})"},
    {"empty distribution point", {"2.5.29.31", "30023000"}, R"({"id":"cRLDistributionPoints","critical":false})"},
    {"distribution point with only a CRL issuer", {"2.5.29.31", "30073005a203860178"},
     R"({"id":"cRLDistributionPoints","critical":false,"value":[{"cRLIssuer":[{"id":"uniformResourceIdentifier","value":"x"}]}]})"},
    {"empty authority key identifier", {"2.5.29.35", "3000"}, R"({"id":"authorityKeyIdentifier","critical":false})"},
    {"empty private key usage period", {"2.5.29.16", "3000"}, R"({"id":"privateKeyUsagePeriod","critical":false})"},
    {"private key usage period before 1970", {"2.5.29.16", "3011800f31393635303130313030303030305a"},
     R"({"id":"privateKeyUsagePeriod","critical":false,"value":{"notBefore":"1965-01-01 00:00:00"}})"},
    {"extended key usage that does not decode", {"2.5.29.37", "0500"}, R"({"id":"extKeyUsage","critical":false})"},
    {"unregistered extension", {"1.2.3.4", "0500"}, R"({"id":"1.2.3.4","critical":false,"value":"0500"})"},
    {"name constraints by dotted identifier", {"2.5.29.30", "3000", true},
     R"({"id":"2.5.29.30","critical":true,"value":"3000"})"},
};

// Every test of this fixture runs with zone_ alive, from before the test body until after it, so
// the private key usage period times are rendered in UTC.
class ExtensionValues : public ::testing::Test {
protected:
    const TimeZone zone_{"UTC0"};  // keeps the period texts fixed
};

TEST_F(ExtensionValues, EachCaseGivesItsEntryOrIsLeftOutAndLogged) {
    // Added after each case's extension so a failing case can be seen to drop only itself. Its
    // entry must always come last, after the case's own entry. For "identification kind 7", for
    // example, the expected list is just [neighbourEntry].
    const RawExtension neighbour{"2.5.29.19", "3000"};
    const json neighbourEntry = json::parse(R"({"id":"basicConstraints","critical":false,"value":{"ca":false}})");
    for (const auto& one : kCases) {
        SCOPED_TRACE(one.what);
        // A fresh capture for each case, so a message logged by an earlier case cannot satisfy
        // this case's check.
        const LogCapture log;
        // The case's extension comes first and the neighbour second, which is the order the
        // expected arrays below rely on.
        const auto certificate = certificateWith({one.extension, neighbour});
        const json document = Backend::derParser.parseCert(certificate.get());
        ASSERT_TRUE(document.contains("extensions"));
        const json& entries = document["extensions"];
        // An empty `entry` marks a case whose extension must be left out, and only then is
        // `logged` consulted.
        if (one.entry[0] == '\0') {
            // Left out; the neighbour stays.
            EXPECT_EQ(entries, json::array({neighbourEntry}));
            // On failure, the captured texts are printed so the actual log lines are visible
            // beside the missing one.
            EXPECT_TRUE(log.contains(one.logged)) << ::testing::PrintToString(log.texts());
        } else {
            // The case's entry precedes the neighbour's, matching the order the extensions were
            // given to certificateWith.
            EXPECT_EQ(entries, json::array({json::parse(one.entry), neighbourEntry}));
        }
    }
}

// When every extension fails, "extensions" is still present but holds null rather than an empty
// array. The four-byte identification kind is used here because the table shows it being dropped
// with a log line.
TEST_F(ExtensionValues, CertificateWhoseOnlyExtensionFailsHasNullExtensions) {
    const auto certificate = certificateWith({{"1.2.643.100.114", "02020001"}});
    const json document = Backend::derParser.parseCert(certificate.get());
    ASSERT_TRUE(document.contains("extensions"));
    EXPECT_TRUE(document["extensions"].is_null());
}

}  // namespace
}  // namespace parser_test
