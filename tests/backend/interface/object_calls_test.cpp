// Object calls of the backend interface on the running backend over the demo
// tokens: listing with descriptions, key information, export and deletion,
// checked against the openssl CLI and OpenSC's pkcs11-tool.
#include "object_test_support.h"
#include "running_backend.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>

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

// Without a login the token shows no private objects, so only the public
// parts go; the private key stays on the token, unlisted.
TEST(ObjectCalls, DeletingWithoutLoginTakesThePublicPartsOnly) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto ids = Backend::getObjectList(tid);
    ASSERT_EQ(ids.size(), 2u);
    Backend::deleteObject(ids[0]);
    EXPECT_EQ(Backend::getObjectList(tid), std::vector{ids[1]});
    EXPECT_EQ(toolObjects("Flash Key"), kFlashCaOnly);
    const auto withLogin = toolObjects("Flash Key", kUserPin);
    ASSERT_EQ(withLogin.size(), 2u);
    EXPECT_EQ(withLogin[0].kind, "Private Key");
    EXPECT_EQ(withLogin[0].id, "01");
}

TEST(ForeignObjects, AreLookedForOnlyWhereTheyCannotBeListed) {
    const auto tid = tokenWithSerial(kFlashKey);
    // PKCS#11 objects are always listed.
    EXPECT_FALSE(Backend::hasForeignObjects(0, tid));
    // Without the CryptoPro CSP the card itself is checked; the stand-in's
    // reader is no PC/SC reader, so the check cannot connect.
    EXPECT_THROW(Backend::hasForeignObjects(1, tid), Backend::InternalErrorException);
    EXPECT_THROW(Backend::hasForeignObjects(1, Backend::getTokenList().back() + 1000),
                 Backend::TokenNotPresentException);
    // Neither listed nor checkable: a typed failure, not a crash.
    EXPECT_THROW(Backend::hasForeignObjects(2, tid), Backend::IncorrectInputDataException);
}

}  // namespace
}  // namespace interface_test
