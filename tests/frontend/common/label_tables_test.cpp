// The label tables: their contents, the lookup modes, filling once, and the
// Russian catalogue behind every label.
#include "frontend/common/label_lookup.h"
#include "object_display_test_support.h"

#include <stdexcept>

namespace display_test {
namespace {

using Tables = Parser::LabelTables;
using Table = Parser::LabelTable;

// Every text table with its name, in member order.
std::vector<std::pair<const char*, const Table*>> textTables(const Tables& t)
{
    // EveryLabelIsInTheRussianCatalogue pairs two of these lists by index, so both calls must list
    // the tables in the same order.
    return {
        {"topLevelLabels", &t.topLevelLabels},
        {"validityLabels", &t.validityLabels},
        {"nameLabels", &t.nameLabels},
        {"signatureAlgorithmLabels", &t.signatureAlgorithmLabels},
        {"publicKeyLabels", &t.publicKeyLabels},
        {"keyUsageLabels", &t.keyUsageLabels},
        {"extensionLabels", &t.extensionLabels},
        {"authorityKeyIdLabels", &t.authorityKeyIdLabels},
        {"generalNameLabels", &t.generalNameLabels},
        {"policyLabels", &t.policyLabels},
        {"basicConstraintsLabels", &t.basicConstraintsLabels},
        {"identificationKindLabels", &t.identificationKindLabels},
        {"signToolLabels", &t.signToolLabels},
        {"crlDistributionPointLabels", &t.crlDistributionPointLabels},
        {"crlReasonLabels", &t.crlReasonLabels},
        {"keyPurposeLabels", &t.keyPurposeLabels},
        {"infoAccessLabels", &t.infoAccessLabels},
        {"commonLabels", &t.commonLabels},
    };
}

using LabelTables = MessageIdLabels;

TEST_F(LabelTables, HoldEveryEntry)
{
    // The sizes pin each table right after a fresh fill; lookups such as emptyDefault insert keys
    // and would change them, which is why the fixture refills before each test.
    const Tables& tables = Parser::labelTables();
    const std::map<std::string, std::size_t> sizes = {
        {"topLevelLabels", 9},  {"validityLabels", 2},          {"nameLabels", 16},
        {"signatureAlgorithmLabels", 12}, {"publicKeyLabels", 10}, {"keyUsageLabels", 9},
        {"extensionLabels", 15}, {"authorityKeyIdLabels", 3},    {"generalNameLabels", 9},
        {"policyLabels", 7},     {"basicConstraintsLabels", 2},  {"identificationKindLabels", 4},
        {"signToolLabels", 4},   {"crlDistributionPointLabels", 5}, {"crlReasonLabels", 9},
        {"keyPurposeLabels", 67}, {"infoAccessLabels", 2},       {"commonLabels", 2},
    };
    // sizes.at throws for a name missing from the map, so any table added to textTables needs a
    // count here as well.
    for (const auto& [name, table] : textTables(tables)) {
        EXPECT_EQ(table->size(), sizes.at(name)) << name;
    }
    EXPECT_EQ(tables.monthNames.size(), 12u);
}

TEST_F(LabelTables, WithoutCatalogueShowTheMessageIds)
{
    const Tables& tables = Parser::labelTables();
    // With message ids in place, labels read as the English ids, and a few keyPurposeLabels
    // entries hold the same text in either language.
    EXPECT_EQ(tables.topLevelLabels.at("serialNumber"), "Serial number");
    EXPECT_EQ(tables.nameLabels.at("localityName"), "locality");
    EXPECT_EQ(tables.signatureAlgorithmLabels.at("gost2012_512-gost2012"), "GOST R 34.10-2012 512 bit");
    EXPECT_EQ(tables.keyPurposeLabels.at("1.2.643.3.61.1.1.6.502710.3.4.1.1"), "для АСФК");
    EXPECT_EQ(tables.keyPurposeLabels.at("1.2.643.3.61.1.1.6.502710.3.4.1.14"), "FTAS14");
    EXPECT_EQ(tables.keyPurposeLabels.at("1.2.643.3.61.502710.1.6.3.4.1.3"), "GF05-customer-sign");
    EXPECT_EQ(tables.keyPurposeLabels.at("1.2.643.3.61.502710.1.6.3.4.7"), "GF05-tradingOperator");
    EXPECT_EQ(tables.keyPurposeLabels.at("1.2.643.3.61.502710.1.6.4"), "GF06");
    EXPECT_EQ(tables.monthNames.at(0), "january");
    EXPECT_EQ(tables.monthNames.at(11), "december");
    // The issuer's alternative name has a label of its own.
    EXPECT_EQ(tables.extensionLabels.at("issuerAltName"), "Issuer alternative name");
}

TEST_F(LabelTables, LookupModes)
{
    Tables& tables = Parser::labelTables();
    // Empty default: the key is added with an empty label, and stays.
    EXPECT_EQ(Utils::Labels::emptyDefault(tables.validityLabels, "notYet"), "");
    EXPECT_EQ(tables.validityLabels.count("notYet"), 1u);
    // Key default: the key itself, the table unchanged.
    const std::string twelve = "1.2.643.3.61.1.1.6.502710.3.4.1.12";
    // keyDefault returns the key itself for a missing entry and inserts nothing, so the count
    // stays 0.
    EXPECT_EQ(Utils::Labels::keyDefault(tables.keyPurposeLabels, twelve), twelve);
    EXPECT_EQ(tables.keyPurposeLabels.count(twelve), 0u);
    // Strict: a missing key raises.
    EXPECT_THROW(Utils::Labels::strict(tables.monthNames, 12), std::out_of_range);
    EXPECT_THROW(Utils::Labels::strict(tables.monthNames, -1), std::out_of_range);
}

TEST_F(LabelTables, AreFilledOnceAndNotRefreshed)
{
    // fieldLabels is called both before and after the switch to the Russian catalogue, yet the
    // added key survives and "serialNumber" keeps its English text. So fieldLabels does not refill
    // tables that are already filled.
    Parser::fieldLabels();
    Tables& tables = Parser::labelTables();
    Utils::Labels::emptyDefault(tables.extensionLabels, "someExtension");
    TestEnv::useRussianCatalogue();
    Parser::fieldLabels();
    EXPECT_EQ(tables.extensionLabels.count("someExtension"), 1u);
    EXPECT_EQ(tables.topLevelLabels.at("serialNumber"), "Serial number");
}

// Every label has its Russian text; only the codes that read the same in
// both languages stay as they are.
TEST_F(LabelTables, EveryLabelIsInTheRussianCatalogue)
{
    // A separate Tables filled under message ids serves as the English reference, because the
    // shared tables are refilled in Russian right after.
    Tables english;
    Parser::initFieldLabels(english);
    useLanguage(true);
    const Tables& russian = Parser::labelTables();

    const std::set<std::string> sameInBoth = {
        "MD5-RSA", "SHA1-RSA", "SHA256-RSA", "SHA384-RSA", "SHA512-RSA", "SHA1-ECDSA", "SHA256-ECDSA", "SHA384-ECDSA",
        "SHA512-ECDSA", "для АСФК", "1.2.643.5.1.24.2.43",
    };
    const auto englishTables = textTables(english);
    const auto russianTables = textTables(russian);
    for (std::size_t i = 0; i < englishTables.size(); ++i) {
        for (const auto& [key, label] : *englishTables[i].second) {
            // at throws if the Russian fill lacks a key that the English fill has, so every
            // English key must exist in Russian too.
            const std::string& translated = russianTables[i].second->at(key);
            EXPECT_FALSE(translated.empty()) << englishTables[i].first << " " << key;
            // Labels in sameInBoth are only checked for being non-empty, since their text does not
            // change with the language.
            if (!sameInBoth.contains(label)) {
                EXPECT_NE(translated, label) << englishTables[i].first << " " << key;
            }
        }
    }
    // Every month name must differ between the two fills, with no exceptions.
    for (const auto& [month, name] : english.monthNames) {
        EXPECT_NE(russian.monthNames.at(month), name);
    }

    EXPECT_EQ(russian.nameLabels.at("commonName"), "Общее имя");
    EXPECT_EQ(russian.nameLabels.at("INNLE"), "ИНН ЮЛ");
    EXPECT_EQ(russian.publicKeyLabels.at("gost2012_256"), "ГОСТ Р 34.10-2012 256 бит");
    EXPECT_EQ(russian.keyUsageLabels.at("nonRepudiation"), "Неотрекаемость");
    EXPECT_EQ(russian.monthNames.at(2), "марта");
    EXPECT_EQ(russian.commonLabels.at("y."), "г.");
    EXPECT_EQ(russian.keyPurposeLabels.at("1.2.643.3.61.1.1.6.502710.3.4.1.1"), "для АСФК");
}

} // namespace
} // namespace display_test
