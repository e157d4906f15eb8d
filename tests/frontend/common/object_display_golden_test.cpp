// The display rows of every certificate and key fixture of the object layer,
// described by the backend's real parser, against the expected rows checked
// in under golden/ (one file per fixture: the rows in message ids and in
// Russian). The zone is UTC, so the dates are those of the fixtures.
//
// To write the expected files anew after a deliberate change, run
//   ZV_UPDATE_GOLDEN=1 <build>/bin/frontend_object_display_golden_test
// and review the difference before committing it.
#include "backend/source/parser/der_parser.h"
#include "backend/source/parser/object_parser.h"
#include "frontend/common/extend_object_json_parser.h"
#include "tests/frontend/support/qt_test_env.h"
#include "tests/support/time_zone.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Parser = Utils::ExtendObjectJsonParser;
using json = Parser::json;
using ObjectType = Backend::Types::Object::ObjectType;

// OpenSSL and the engine set up once for the program, as the backend has
// them after start-up; OpenSSL's clean-up is final, so it is left to exit.
class BackendParserEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Backend::derParser.init(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new BackendParserEnvironment);

struct Fixture {
    const char* name;  // of the expected file
    const char* path;  // from the source root, PEM or DER
    ObjectType type;
};

constexpr auto certificate = ObjectType::Certificate;
constexpr auto keyPair = ObjectType::KeyPair;

const Fixture fixtures[] = {
    // The parser's own cases: every extension form, national names and
    // extensions, several key kinds, times before 1970, names that are not UTF-8.
    {"rsa-extensions", "tests/backend/parser/data/rsa-extensions.pem", certificate},
    {"national", "tests/backend/parser/data/national.pem", certificate},
    {"ec-p256", "tests/backend/parser/data/ec-p256.pem", certificate},
    {"secp256k1", "tests/backend/parser/data/secp256k1.pem", certificate},
    {"ed25519", "tests/backend/parser/data/ed25519.pem", certificate},
    {"rsa-pss", "tests/backend/parser/data/rsa-pss.pem", certificate},
    {"no-extensions", "tests/backend/parser/data/no-extensions.pem", certificate},
    {"pre-1970", "tests/backend/parser/data/pre-1970.pem", certificate},
    {"duplicate-names", "tests/backend/parser/data/duplicate-names.pem", certificate},
    {"non-utf8", "tests/backend/parser/data/non-utf8.pem", certificate},
    // Import fixtures: RSA and EC certificates and their public keys.
    {"rsa-cert", "tests/backend/objects/data/rsa.cert.der", certificate},
    {"ec-cert", "tests/backend/objects/data/ec.cert.der", certificate},
    {"ca-cert", "tests/backend/objects/data/ca.cert.pem", certificate},
    {"rsa-key", "tests/backend/objects/data/rsa.pub.der", keyPair},
    {"ec-key", "tests/backend/objects/data/ec.pub.der", keyPair},
    {"explicit-curve-key", "tests/backend/objects/data/explicit-curve.pub.der", keyPair},
    // GOST certificates and keys made by GnuTLS certtool.
    {"gost2001-cert", "platform/capi/fixtures/gost2001.cert.der", certificate},
    {"gost2012-256-cert", "platform/capi/fixtures/gost2012-256.cert.der", certificate},
    {"gost2012-512-cert", "platform/capi/fixtures/gost2012-512.cert.der", certificate},
    {"gost2001-key", "platform/capi/fixtures/gost2001.pub.der", keyPair},
    {"gost2012-256-key", "platform/capi/fixtures/gost2012-256.pub.der", keyPair},
    {"gost2012-512-key", "platform/capi/fixtures/gost2012-512.pub.der", keyPair},
    {"gost2012-256-bare-key", "platform/capi/fixtures/gost2012-256-bare.pub.der", keyPair},
    {"token-gost256-cert", "tests/engine/engine_p11/fixtures/gost256.cert.pem", certificate},
    {"token-gost512-cert", "tests/engine/engine_p11/fixtures/gost512.cert.pem", certificate},
};

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The DER of the file's first PEM block, or the file itself.
Backend::Bytes derOf(const std::string& file)
{
    if (file.rfind("-----BEGIN ", 0) != 0) {
        return Backend::Bytes(file.begin(), file.end());
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(file.data(), static_cast<int>(file.size())), BIO_free);
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    EXPECT_EQ(PEM_read_bio(bio.get(), &name, &header, &data, &length), 1);
    Backend::Bytes der(data, data + (length > 0 ? length : 0));
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    return der;
}

// What the object cache hands the window: the description as JSON text.
json describe(const Fixture& fixture)
{
    const Backend::Bytes der = derOf(fileText(fs::path(ZV_SOURCE_DIR) / fixture.path));
    Backend::ObjectParser parser;
    return json::parse(parser.parse(Backend::ObjectBytes(der, fixture.type), {}).json);
}

json rowsIn(bool russian, const json& description)
{
    if (russian) {
        TestEnv::useRussianCatalogue();
    } else {
        TestEnv::useMessageIds();
    }
    Parser::initFieldLabels(Parser::labelTables());
    json rows = json::array();
    for (const auto& record : Parser().parse(description)) {
        json row = {{"label", record.label}, {"value", record.value}};
        if (record.critical) {
            row["critical"] = *record.critical;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(ObjectDisplayGolden, RowsOfEveryFixtureMatchTheExpectedFiles)
{
    const zv_support::TimeZone zone("UTC0");
    const bool update = std::getenv("ZV_UPDATE_GOLDEN") != nullptr;
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const json description = describe(fixture);
        const json rows = {{"en", rowsIn(false, description)}, {"ru", rowsIn(true, description)}};
        const std::string text = rows.dump(2) + "\n";
        const fs::path expected = fs::path(ZV_GOLDEN_DIR) / (std::string(fixture.name) + ".json");
        if (update) {
            std::ofstream(expected, std::ios::binary) << text;
            continue;
        }
        EXPECT_EQ(text, fileText(expected));
        // No row goes without a label, whatever the fixture holds.
        for (const auto& row : rows["ru"]) {
            EXPECT_FALSE(row["label"].get<std::string>().empty()) << row.dump();
        }
    }
    TestEnv::useMessageIds();
    Parser::initFieldLabels(Parser::labelTables());
}

} // namespace
