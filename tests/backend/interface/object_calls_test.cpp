// Object calls of the backend interface on the running backend over the demo
// tokens: listing with descriptions, key information, export and deletion,
// checked against the openssl CLI and OpenSC's pkcs11-tool.
#include "object_test_support.h"
#include "running_backend.h"

#include "backend/source/parser/importer.h"
#include "tests/support/generated_certificates.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>

namespace interface_test {
namespace {

using Backend::UserType;
using ObjectType = Backend::Types::Object::ObjectType;
using State = Backend::Types::ObjectInfoEx::State;
namespace fs = std::filesystem;

const fs::path kDemo = ZV_SOFTTOKEN_DEMO_DIR;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The certificate's serial number as `openssl x509 -serial` prints it.
std::string opensslSerial(const fs::path& pem) {
    std::string out = shell("openssl x509 -in '" + pem.string() + "' -noout -serial");
    out = out.substr(out.find('=') + 1);
    out.erase(out.find_last_not_of('\n') + 1);
    return lower(out);
}

std::string fingerprint(const fs::path& file, const char* form) {
    return shell("openssl x509 -inform " + std::string(form) + " -in '" + file.string() + "' -noout -fingerprint -sha256");
}

TEST(ObjectCalls, ListCertificatesWithKeysFirstAndDescribeThem) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto ids = Backend::getObjectList(tid);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_LT(ids[0], ids[1]);

    const auto objects = describeObjects(tid);
    EXPECT_EQ(objects[0].type, ObjectType::CertificateWithKey);
    EXPECT_EQ(objects[1].type, ObjectType::Certificate);
    const std::pair<const char*, const char*> expected[] = {{"rsa2048.cert.pem", "Demo User RSA"},
                                                            {"ca.cert.pem", "Zorvana Demo CA"}};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i].providerTypes, std::set<int>{0});
        const auto json = nlohmann::json::parse(objects[i].json);
        EXPECT_EQ(lower(json.at("serialNumber")), opensslSerial(kDemo / expected[i].first));
        EXPECT_EQ(json.at("subject").at("commonName"), expected[i].second);
        // Compact text: no whitespace between tokens.
        EXPECT_EQ(objects[i].json, nlohmann::ordered_json::parse(objects[i].json).dump());
    }

    // A key pair without certificate is described by its key alone.
    const auto keyPairs = describeObjects(tokenWithSerial(kTouchKey));
    ASSERT_EQ(keyPairs.size(), 1u);
    EXPECT_EQ(keyPairs[0].type, ObjectType::KeyPair);
    EXPECT_EQ(nlohmann::json::parse(keyPairs[0].json).size(), 1u);
    EXPECT_TRUE(nlohmann::json::parse(keyPairs[0].json).contains("keyInfo"));

    EXPECT_TRUE(Backend::getObjectList(tokenWithSerial(kClassicKey)).empty());
    EXPECT_THROW(Backend::getObjectList(Backend::getTokenList().back() + 1000), Backend::TokenNotPresentException);
    EXPECT_THROW(Backend::getObjectInfo(ids.back() + 100000), Backend::ObjectNotFoundException);
}

TEST(ObjectCalls, KeyInformationNeedsTheUserOfThatToken) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto ids = Backend::getObjectList(tid);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_THROW(Backend::getObjectInfoEx(tid, ids[0]), Backend::NotLoggedInException);
    Backend::login(tid, UserType::Admin, kAdminPin);
    EXPECT_THROW(Backend::getObjectInfoEx(tid, ids[0]), Backend::NotLoggedInException);
    Backend::logout(tid);

    Backend::login(tid, UserType::User, kUserPin);
    EXPECT_EQ(Backend::getObjectInfoEx(tid, ids[0]).state, State::NotExtractable);
    EXPECT_EQ(Backend::getObjectInfoEx(tid, ids[1]).state, State::NoPrivateKey);
    // Another token's object is not read with this token's login.
    const auto named = Backend::getObjectList(tokenWithSerial(kNamedKey));
    ASSERT_FALSE(named.empty());
    EXPECT_THROW(Backend::getObjectInfoEx(tid, named[0]), Backend::ObjectNotFoundException);
    EXPECT_THROW(Backend::getObjectInfoEx(Backend::getTokenList().back() + 1000, ids[0]),
                 Backend::TokenNotPresentException);
    Backend::logout(tid);
}

TEST(ObjectCalls, ExportWritesTheCertificateAsDerOrPem) {
    const auto ids = Backend::getObjectList(tokenWithSerial(kFlashKey));
    ASSERT_EQ(ids.size(), 2u);
    const auto folder = RunningBackend::folders().home();
    Backend::exportObject(ids[0], folder / "user.cer", 0, "");
    Backend::exportObject(ids[0], folder / "user.pem", 1, "");
    const std::string expected = fingerprint(kDemo / "rsa2048.cert.pem", "PEM");
    EXPECT_EQ(fingerprint(folder / "user.cer", "DER"), expected);
    EXPECT_EQ(fingerprint(folder / "user.pem", "PEM"), expected);
    EXPECT_TRUE(fileText(folder / "user.pem").starts_with("-----BEGIN CERTIFICATE-----\n"));

    EXPECT_THROW(Backend::exportObject(ids[0], folder / "user.bin", 2, ""), Backend::InternalErrorException);
    EXPECT_FALSE(fs::exists(folder / "user.bin"));
    EXPECT_THROW(Backend::exportObject(ids[0], folder / "missing" / "user.cer", 0, ""),
                 Backend::FileSystemErrorException);
    const auto keyPair = Backend::getObjectList(tokenWithSerial(kTouchKey));
    ASSERT_EQ(keyPair.size(), 1u);
    EXPECT_THROW(Backend::exportObject(keyPair[0], folder / "key.cer", 0, ""), Backend::InternalErrorException);
    EXPECT_THROW(Backend::exportObject(ids.back() + 100000, folder / "none.cer", 0, ""),
                 Backend::ObjectNotFoundException);
}

const std::vector<ToolObject> kFlashCaOnly = {{"Certificate", "02", "", "Zorvana Demo CA"}};

TEST(ObjectCalls, DeletingWithTheUserLoggedInTakesTheWholeKeyPair) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto ids = Backend::getObjectList(tid);
    ASSERT_EQ(ids.size(), 2u);
    Backend::login(tid, UserType::User, kUserPin);
    Backend::deleteObject(ids[0]);
    // The other object keeps its id: a deletion does not reload.
    EXPECT_EQ(Backend::getObjectList(tid), std::vector{ids[1]});
    EXPECT_THROW(Backend::getObjectInfo(ids[0]), Backend::ObjectNotFoundException);
    EXPECT_THROW(Backend::deleteObject(ids[0]), Backend::ObjectNotFoundException);
    Backend::logout(tid);
    EXPECT_EQ(toolObjects("Flash Key", kUserPin), kFlashCaOnly);
}

// Without the User's login the token shows no private objects: a delete
// could take only the public parts and leave the private key behind, so it
// takes nothing.
TEST(ObjectCalls, DeletingNeedsTheUserAndOtherwiseChangesNothing) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto ids = Backend::getObjectList(tid);
    ASSERT_EQ(ids.size(), 2u);
    const auto before = toolObjects("Flash Key", kUserPin);
    ASSERT_EQ(before.size(), 4u);

    for (const auto oid : ids) EXPECT_THROW(Backend::deleteObject(oid), Backend::NotLoggedInException);
    Backend::login(tid, UserType::Admin, kAdminPin);
    for (const auto oid : ids) EXPECT_THROW(Backend::deleteObject(oid), Backend::NotLoggedInException);
    Backend::logout(tid);

    EXPECT_EQ(Backend::getObjectList(tid), ids);
    EXPECT_EQ(toolObjects("Flash Key", kUserPin), before);
}

struct SharedIdCase {
    const char* name;
    std::optional<std::string> id;  // none: the objects have no CKA_ID at all
};

// Test names and failure messages show the case by its name.
void PrintTo(const SharedIdCase& c, std::ostream* out) {
    *out << c.name;
}

class SharedId : public testing::TestWithParam<SharedIdCase> {};

// Other PKCS#11 tools often write several certificates under one CKA_ID, or
// under none: here the demo key pair with its certificate, the CA
// certificate and the EC user's certificate.
TEST_P(SharedId, EveryCertificateIsListedExportedAndDeletedOnItsOwn) {
    const auto ecCertificate = Backend::readX509File(kDemo / "ec256.cert.pem");
    ASSERT_TRUE(ecCertificate);
    const auto ecDer = Backend::importDataFromX509(ecCertificate.get()).certificate;
    const auto setId = [](nlohmann::json& attributes) {
        if (GetParam().id)
            attributes["CKA_ID"] = *GetParam().id;
        else
            attributes.erase("CKA_ID");
    };
    const auto tid = reinsertToken("flash-key", [&](nlohmann::json& token) {
        nlohmann::json ec;
        for (auto& object : token["objects"]) {
            auto& attributes = object["attributes"];
            if (!attributes.contains("CKA_ID")) continue;  // hardware features
            setId(attributes);
            if (attributes["CKA_LABEL"] == "Zorvana Demo CA") ec = attributes;
        }
        ec["CKA_VALUE"] = zv_support::hexText(ecDer.data(), static_cast<int>(ecDer.size()));
        ec["CKA_LABEL"] = "Demo User EC";
        token["objects"].push_back({{"attributes", ec}});
    });

    const auto ids = Backend::getObjectList(tid);
    ASSERT_EQ(ids.size(), 3u);
    const auto objects = describeObjects(tid);
    EXPECT_EQ(objects[0].type, ObjectType::CertificateWithKey);
    EXPECT_EQ(objects[1].type, ObjectType::Certificate);
    EXPECT_EQ(objects[2].type, ObjectType::Certificate);
    const char* const files[] = {"rsa2048.cert.pem", "ca.cert.pem", "ec256.cert.pem"};
    const auto folder = RunningBackend::folders().home();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto exported = folder / ("shared-" + std::to_string(i) + ".cer");
        Backend::exportObject(ids[i], exported, 0, "");
        EXPECT_EQ(fingerprint(exported, "DER"), fingerprint(kDemo / files[i], "PEM")) << files[i];
    }

    Backend::login(tid, UserType::User, kUserPin);
    // Each describes its own key, not a neighbour's under the same CKA_ID.
    EXPECT_EQ(Backend::getObjectInfoEx(tid, ids[0]).state, State::NotExtractable);
    EXPECT_EQ(Backend::getObjectInfoEx(tid, ids[1]).state, State::NoPrivateKey);
    EXPECT_EQ(Backend::getObjectInfoEx(tid, ids[2]).state, State::NoPrivateKey);
    const auto labels = [] {
        std::vector<std::string> kinds;
        for (const auto& object : toolObjects("Flash Key", kUserPin)) kinds.push_back(object.kind + " " + object.label);
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    };
    Backend::deleteObject(ids[1]);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Certificate Demo User EC", "Certificate Demo User RSA",
                                                  "Private Key Demo User RSA", "Public Key Demo User RSA"}));
    Backend::deleteObject(ids[0]);
    EXPECT_EQ(labels(), std::vector<std::string>{"Certificate Demo User EC"});
    EXPECT_EQ(Backend::getObjectList(tid), std::vector{ids[2]});
    Backend::deleteObject(ids[2]);
    EXPECT_TRUE(labels().empty());
    Backend::logout(tid);
}

INSTANTIATE_TEST_SUITE_P(Forms, SharedId,
                         testing::Values(SharedIdCase{"SameId", "01"}, SharedIdCase{"EmptyId", ""},
                                         SharedIdCase{"NoId", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForeignObjects, AreLookedForOnlyWhereTheyCannotBeListed) {
    const auto tid = tokenWithSerial(kFlashKey);
    // PKCS#11 objects are always listed.
    EXPECT_FALSE(Backend::hasForeignObjects(0, tid));
    // Without the CryptoPro CSP the card itself is checked; the stand-in's
    // reader is no PC/SC reader, so no card there can hold CSP containers.
    EXPECT_FALSE(Backend::hasForeignObjects(1, tid));
    EXPECT_THROW(Backend::hasForeignObjects(1, Backend::getTokenList().back() + 1000),
                 Backend::TokenNotPresentException);
    // Neither listed nor checkable: a typed failure, not a crash.
    EXPECT_THROW(Backend::hasForeignObjects(2, tid), Backend::IncorrectInputDataException);
}

}  // namespace
}  // namespace interface_test
