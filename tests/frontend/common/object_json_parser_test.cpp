// The walk over an object description: its order, the field rows, names and
// dates, where malformed input ends it, and the key-pair name lookup.
#include "object_display_test_support.h"

namespace display_test {
namespace {

using ObjectJsonParser = MessageIdLabels;

// One description shared by several tests; its members are in writer order, while the display
// moves the subject's common name to the front.
const char* const certificate = R"({
  "serialNumber": "8f0a",
  "signatureAlgorithm": "gost2012_256-gost2012",
  "issuer": {"commonName": "Test CA", "organizationName": "Example"},
  "validity": {"notBefore": "2024-03-05 14:03:09", "notAfter": "2034-12-31 23:59:59"},
  "subject": {"countryName": "RU", "commonName": "Ivanov", "2.5.4.5": "42"},
  "subjectPublicKeyInfo": {"algorithm": {"id": "gost2012_256", "parameters": "id-tc26-gost-3410-2012-256-paramSetA"},
                           "value": "0440ab"},
  "issuerUniqueId": "00ff",
  "subjectUniqueId": "ff00"
})";

TEST_F(ObjectJsonParser, CertificateRowsInDisplayOrder)
{
    // The leading "Common name" comes from the subject; the other rows follow member order,
    // validity splits into two rows and subjectPublicKeyInfo into three. In message-id mode
    // organizationName reads "organization", while commonName, countryName and an OID attribute
    // stay as written.
    const Records expected = {
        {"Common name", "Ivanov", {}},
        {"Serial number", "8f0a", {}},
        {"Signature algorithm", "GOST R 34.10-2012 256 bit", {}},
        {"Issuer", "commonName = Test CA\norganization = Example", {}},
        {"Valid from", "05 march 2024 y. 14:03:09", {}},
        {"Valid until", "31 december 2034 y. 23:59:59", {}},
        {"Subject", "countryName = RU\ncommonName = Ivanov\n2.5.4.5 = 42", {}},
        {"Public key", "0440ab", {}},
        {"Public key identifier", "gost2012_256", {}},
        {"Public key parameters", "id-tc26-gost-3410-2012-256-paramSetA", {}},
        {"Issuer unique identifier", "00ff", {}},
        {"Subject unique identifier", "ff00", {}},
    };
    EXPECT_EQ(parse(certificate), expected);
}

TEST_F(ObjectJsonParser, CertificateRowsInRussian)
{
    useLanguage(true);
    const Records records = parse(certificate);
    // ASSERT ends the test on a wrong count, so the index checks below never read past the end.
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(records[0], (Record{"Общее имя", "Ivanov", {}}));
    EXPECT_EQ(records[2], (Record{"Алгоритм подписи", "ГОСТ Р 34.10-2012 256 бит", {}}));
    EXPECT_EQ(records[3], (Record{"Издатель", "Общее имя = Test CA\nОрганизация = Example", {}}));
    EXPECT_EQ(records[4], (Record{"Действителен с", "05 марта 2024 г. 14:03:09", {}}));
    // Row 8 is the public key identifier; in Russian it shows the algorithm's translated name,
    // where the message-id run shows the raw "gost2012_256".
    EXPECT_EQ(records[8], (Record{"Алгоритм открытого ключа", "ГОСТ Р 34.10-2012 256 бит", {}}));
}

TEST_F(ObjectJsonParser, KeyPairRows)
{
    struct Case {
        const char* document;
        Records expected;
    };
    // Key pairs use keyInfo. A non-string parameter is appended to the identifier after ", "
    // instead of getting its own row, and a null key gives no rows without stopping the walk.
    const Case cases[] = {
        {R"({"keyInfo": {"algorithm": {"id": "ecdsa", "parameters": "prime256v1"}, "value": "04ab"}})",
         {{"Public key", "04ab", {}}, {"Public key identifier", "ecdsa", {}}, {"Public key parameters", "prime256v1", {}}}},
        {R"({"keyInfo": {"algorithm": {"id": "rsa", "parameters": 2048}, "value": "3082"}})",
         {{"Public key", "3082", {}}, {"Public key identifier", "rsa, 2048", {}}}},
        // An algorithm the tables do not name shows its OID.
        {R"({"keyInfo": {"algorithm": {"id": "1.3.101.112"}, "value": "d75a"}})",
         {{"Public key", "d75a", {}}, {"Public key identifier", "1.3.101.112", {}}}},
        // No key the writer could decode: nothing to show, and the walk goes on.
        {R"({"keyInfo": null})", {}},
        {R"({"subjectPublicKeyInfo": null, "subjectUniqueId": "ff"})", {{"Subject unique identifier", "ff", {}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.document), c.expected) << c.document;
    }
}

TEST_F(ObjectJsonParser, UnknownSignatureAlgorithmShowsAsItselfAndIsKept)
{
    // The lookup for an unknown signature algorithm inserts the algorithm with itself as the
    // label, as the next check confirms; the fixture refill removes it again.
    const Records records = parse(R"({"signatureAlgorithm": "1.2.840.113549.1.1.10"})");
    EXPECT_EQ(records, (Records{{"Signature algorithm", "1.2.840.113549.1.1.10", {}}}));
    EXPECT_EQ(Parser::labelTables().signatureAlgorithmLabels.at("1.2.840.113549.1.1.10"), "1.2.840.113549.1.1.10");
}

// A malformed member ends the walk; the rows before it stay.
TEST_F(ObjectJsonParser, MalformedMemberEndsTheWalk)
{
    struct Case {
        const char* document;
        Records expected;
    };
    // An unknown member, a wrong-typed value, key info without an algorithm, or a numeric date
    // each end the walk, keeping only earlier rows. The common-name row is produced from the
    // subject first, so a malformed subject loses even the earlier serial number. Documents that
    // are not objects give no rows.
    const Case cases[] = {
        {R"({"subject": {"commonName": "A"}, "serialNumber": "01", "unknownKey": "x", "name": "never"})",
         {{"Common name", "A", {}}, {"Subject", "commonName = A", {}}, {"Serial number", "01", {}}}},
        {R"({"name": "first", "serialNumber": 5, "issuerUniqueId": "00"})", {{"Name", "first", {}}}},
        {R"({"name": "n", "subjectPublicKeyInfo": {"value": "04"}, "serialNumber": "01"})", {{"Name", "n", {}}}},
        {R"({"name": "n", "validity": {"notBefore": 20240305}})", {{"Name", "n", {}}}},
        // The leading row failing loses everything.
        {R"({"serialNumber": "01", "subject": {"commonName": ["A", "B"]}})", {}},
        {"[1, 2]", {}},
        {R"("text")", {}},
        {"17", {}},
        {"null", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.document), c.expected) << c.document;
    }
}

// An empty subject (written as null) or one without a common name still
// shows every other row.
TEST_F(ObjectJsonParser, SubjectWithoutCommonNameHasNoLeadingRow)
{
    // A null subject still gives an empty "Subject" row in its place in the member order, with no
    // common-name row.
    EXPECT_EQ(parse(R"({"serialNumber": "01", "subject": null, "name": "n"})"),
              (Records{{"Serial number", "01", {}}, {"Subject", "", {}}, {"Name", "n", {}}}));
    EXPECT_EQ(parse(R"({"subject": {"organizationName": "Org"}, "name": "n"})"),
              (Records{{"Subject", "organization = Org", {}}, {"Name", "n", {}}}));
}

TEST_F(ObjectJsonParser, ValidityRowsFollowTheMemberOrder)
{
    // Rows follow the order of the members, not notBefore first, and a 1930 date formats like any
    // other.
    EXPECT_EQ(parse(R"({"validity": {"notAfter": "2025-01-31 10:00:00", "notBefore": "1930-01-01 00:00:00"}})"),
              (Records{{"Valid until", "31 january 2025 y. 10:00:00", {}}, {"Valid from", "01 january 1930 y. 00:00:00", {}}}));
}

TEST_F(ObjectJsonParser, NamesAndDates)
{
    EXPECT_EQ(Parser::formatName(json::parse(R"({"commonName": "Test CA", "organizationName": "Example"})")),
              "commonName = Test CA\norganization = Example");
    EXPECT_EQ(Parser::formatName(json::parse(R"({"2.5.4.97": ["a", "b"], "title": " Director "})")),
              "2.5.4.97 = a, b\ntitle =  Director");
    EXPECT_EQ(Parser::formatName(json::parse("null")), "");
    EXPECT_EQ(Parser::formatDate("2024-03-05 14:03:09"), "05 march 2024 y. 14:03:09");
    // Text that is not a date does not throw; the expected result is the zero fallback shown here.
    EXPECT_EQ(Parser::formatDate("yesterday"), "00 january 1900 y. 00:00:00");
    useLanguage(true);
    EXPECT_EQ(Parser::formatDate("2024-03-05 14:03:09"), "05 марта 2024 г. 14:03:09");
}

TEST_F(ObjectJsonParser, LocalizedValueNamesTheKeyAlgorithm)
{
    // localizedValue reads a string by JSON pointer and maps it through publicKeyLabels. It
    // returns "" for a malformed pointer, an absent path or a non-string target. An unknown
    // algorithm comes back unchanged and, unlike the signature lookup, is not inserted into the
    // table.
    const Parser parser;
    const json gost = json::parse(R"({"keyInfo": {"algorithm": {"id": "gost2012_256", "parameters": "A"}, "value": "04"}})");
    const json ed25519 = json::parse(R"({"keyInfo": {"algorithm": {"id": "1.3.101.112"}, "value": "04"}})");
    const json certificateDocument = json::parse(certificate);
    EXPECT_EQ(parser.localizedValue(gost, "/keyInfo/algorithm/id"), "gost2012_256");
    EXPECT_EQ(parser.localizedValue(ed25519, "/keyInfo/algorithm/id"), "1.3.101.112");
    EXPECT_EQ(parser.localizedValue(certificateDocument, "/keyInfo/algorithm/id"), "");
    EXPECT_EQ(parser.localizedValue(gost, "keyInfo"), "");            // not a pointer
    EXPECT_EQ(parser.localizedValue(gost, "/keyInfo/algorithm"), "");  // not a string
    EXPECT_EQ(parser.localizedValue(json::parse("[]"), "/0"), "");
    EXPECT_EQ(Parser::labelTables().publicKeyLabels.count("1.3.101.112"), 0u);
    useLanguage(true);
    EXPECT_EQ(parser.localizedValue(gost, "/keyInfo/algorithm/id"), "ГОСТ Р 34.10-2012 256 бит");
}

} // namespace
} // namespace display_test
