// Certificate documents of certificates made by the openssl CLI, against the
// expected document checked in beside each, in several time zones, and
// against what the openssl CLI itself reads from the same file.
#include "backend/source/parser/object_parser.h"
#include "openssl_cli.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace parser_test {
namespace {

using Backend::json;
using ObjectType = Backend::Types::Object::ObjectType;

struct Fixture {
    const char* name;
    // Names and texts holding bytes that are not UTF-8 read differently in
    // the CLI (as Latin-1) and in the document (replaced).
    bool textsReadableByCli = true;
};

const Fixture kFixtures[] = {
    {"rsa-extensions"}, {"national"},        {"ec-p256"},  {"secp256k1"},          {"ed25519"},
    {"rsa-pss"},        {"no-extensions"},   {"pre-1970"}, {"duplicate-names"},    {"non-utf8", false},
};

json describe(const std::string& name) {
    const Backend::Bytes der = fixtureDer(name + ".pem");
    Backend::ObjectParser parser;
    return json::parse(parser.parse(Backend::ObjectBytes(der, ObjectType::Certificate), {}).json);
}

// The expected document is written for UTC; in another zone its times are the
// same instants as the date CLI shows them there.
json expectedIn(const std::string& name) {
    json expected = json::parse(fileText(dataFile(name + ".json")));
    for (const char* field : {"notBefore", "notAfter"})
        if (expected["validity"].contains(field))
            expected["validity"][field] = localTimeByDateCli(expected["validity"][field]);
    if (expected.contains("extensions"))
        for (auto& entry : expected["extensions"])
            if (entry["id"] == "privateKeyUsagePeriod")
                for (const char* field : {"notBefore", "notAfter"})
                    entry["value"][field] = localTimeByDateCli(entry["value"][field]);
    return expected;
}

// The text between a label and the next blank or line end.
std::string wordAfter(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    if (at == std::string::npos) return {};
    const auto start = at + label.size();
    return text.substr(start, text.find_first_of(" \n", start) - start);
}

std::string file(const Fixture& fixture) {
    return dataFile(std::string(fixture.name) + ".pem").string();
}

TEST(GoldenDocument, MatchesExpectedDocumentInEveryZone) {
    for (const auto& fixture : kFixtures) {
        for (const char* zoneName : kZones) {
            SCOPED_TRACE(std::string(fixture.name) + " in " + zoneName);
            const TimeZone zone(zoneName);
            EXPECT_EQ(describe(fixture.name).dump(2), expectedIn(fixture.name).dump(2));
        }
    }
}

void expectAgreementWithCli(const Fixture& fixture) {
    const std::string path = file(fixture);
    const json document = describe(fixture.name);

    EXPECT_EQ(document["serialNumber"], opensslSerial(path));
    EXPECT_EQ(document["validity"]["notBefore"], opensslDate(path, "startdate"));
    EXPECT_EQ(document["validity"]["notAfter"], opensslDate(path, "enddate"));

    const std::string text = opensslText(path);
    const json& algorithm = document["subjectPublicKeyInfo"]["algorithm"];
    if (algorithm["id"] == "rsa") {
        EXPECT_EQ(algorithm["parameters"], std::stoi(wordAfter(text, "Public-Key: (")));
    } else if (algorithm["id"] == "ecdsa") {
        const std::string curve = wordAfter(text, "ASN1 OID: ");
        EXPECT_EQ(algorithm["parameters"], curve == "prime256v1" ? "secp256r1" : curve);
    } else {
        EXPECT_EQ(algorithm["id"], dottedOid(wordAfter(text, "Public Key Algorithm: ")));
        EXPECT_FALSE(algorithm.contains("parameters"));
    }

    if (!fixture.textsReadableByCli) return;
    EXPECT_EQ(document["issuer"], opensslName(path, "issuer"));
    EXPECT_EQ(document["subject"], opensslName(path, "subject"));
    if (document.contains("extensions"))
        for (const auto& entry : document["extensions"]) expectExtensionMatchesCli(path, entry);
}

TEST(GoldenDocument, AgreesWithOpensslCli) {
    for (const auto& fixture : kFixtures) {
        for (const char* zoneName : {kZones[0], kZones[1]}) {
            SCOPED_TRACE(std::string(fixture.name) + " in " + zoneName);
            const TimeZone zone(zoneName);
            expectAgreementWithCli(fixture);
        }
    }
}

}  // namespace
}  // namespace parser_test
