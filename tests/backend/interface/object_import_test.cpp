// The step-by-step import through the backend interface on the running
// backend: each file kind, the answers each run asks for, overwriting, and
// what an independent PKCS#11 client then finds on the token.
#include "object_test_support.h"
#include "running_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace interface_test {
namespace {

using Backend::ImportStatus;
using Backend::UserType;
using ObjectType = Backend::Types::Object::ObjectType;
namespace fs = std::filesystem;

const fs::path kData = ZV_OBJECTS_DATA;
const fs::path kDemo = ZV_SOFTTOKEN_DEMO_DIR;
constexpr char kPassword[] = "objects-test";

std::vector<ObjectType> typesOf(Backend::Types::tid_t tid) {
    std::vector<ObjectType> types;
    for (const auto& object : describeObjects(tid)) types.push_back(object.type);
    return types;
}

// Objects pkcs11-tool lists, counted by kind and CKA_ID.
std::map<std::string, int> kindsById(const std::vector<ToolObject>& objects, const std::string& id) {
    std::map<std::string, int> kinds;
    for (const auto& object : objects)
        if (object.id == id) ++kinds[object.kind];
    return kinds;
}

// The CKA_IDs pkcs11-tool shows that are not among `known`.
std::vector<std::string> newIds(const std::vector<ToolObject>& objects, const std::set<std::string>& known) {
    std::set<std::string> ids;
    for (const auto& object : objects)
        if (!known.contains(object.id)) ids.insert(object.id);
    return {ids.begin(), ids.end()};
}

class ObjectImport : public testing::Test {
protected:
    void TearDown() override { resetModuleFaults(); }

    std::shared_ptr<Backend::ObjectImportManager> importer(Backend::Types::tid_t tid, const fs::path& file) {
        return Backend::createObjectImportManager(tid, file);
    }
};

TEST_F(ObjectImport, FailuresComeFromTheFirstRun) {
    const auto folder = RunningBackend::folders().home();
    const auto missing = importer(123456, folder / "missing.pem");
    ASSERT_NE(missing, nullptr);
    EXPECT_THROW(missing->run(), Backend::FileSystemErrorException);

    // An empty file is no certificate or container either.
    std::ofstream(folder / "empty.cer").close();
    for (const fs::path& file : {kData / "garbage.bin", folder / "empty.cer"}) {
        SCOPED_TRACE(file);
        const auto undecodable = importer(tokenWithSerial(kFlashKey), file);
        EXPECT_THROW(undecodable->run(), Backend::DecodeErrorException);
        // The failed step stays current.
        EXPECT_THROW(undecodable->run(), Backend::DecodeErrorException);
    }
}

struct CertificateCase {
    const char* name;
    const char* file;
};

class CertificateImport : public ObjectImport, public testing::WithParamInterface<CertificateCase> {};

// A certificate of a key the token does not hold is written alone.
TEST_P(CertificateImport, AsksForTheUserAndThenWritesTheCertificateAlone) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto before = Backend::getObjectList(tid);
    const auto import = importer(tid, kData / GetParam().file);
    EXPECT_EQ(import->run(), ImportStatus::LoginRequired);
    Backend::login(tid, UserType::Admin, kAdminPin);
    EXPECT_EQ(import->run(), ImportStatus::LoginRequired);
    Backend::logout(tid);
    Backend::login(tid, UserType::User, kUserPin);
    EXPECT_EQ(import->run(), ImportStatus::Done);
    EXPECT_EQ(import->run(), ImportStatus::Done);

    // Every import reloads: all ids are new.
    const auto after = Backend::getObjectList(tid);
    EXPECT_EQ(typesOf(tid), (std::vector{ObjectType::CertificateWithKey, ObjectType::Certificate, ObjectType::Certificate}));
    EXPECT_GT(after.front(), before.back());

    const auto onToken = toolObjects("Flash Key");
    const auto written = newIds(onToken, {"01", "02"});
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(kindsById(onToken, written[0]), (std::map<std::string, int>{{"Certificate", 1}}));
    EXPECT_EQ(written[0].size(), 72u) << "36 bytes of UUID text, printed as hex";

    // The same certificate again: the user is asked before it is replaced.
    const auto again = importer(tid, kData / GetParam().file);
    EXPECT_EQ(again->run(), ImportStatus::ObjectExists);
    again->confirmOverwrite();
    EXPECT_EQ(again->run(), ImportStatus::Done);
    EXPECT_EQ(typesOf(tid).size(), 3u);
    const auto replaced = toolObjects("Flash Key");
    EXPECT_EQ(replaced.size(), onToken.size());
    EXPECT_EQ(newIds(replaced, {"01", "02", written[0]}).size(), 1u);
    Backend::logout(tid);
}

INSTANTIATE_TEST_SUITE_P(Files, CertificateImport,
                         testing::Values(CertificateCase{"PemWithTextBefore", "text-before.pem"},
                                         CertificateCase{"Der", "rsa.cert.der"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectImport, CertificateForAKeyPairOnTheTokenJoinsIt) {
    const auto tid = tokenWithSerial(kTouchKey);
    const auto certificate = RunningBackend::folders().home() / "touch.cer";
    shell("openssl req -new -x509 -key '" + (kDemo / "keypair-only.key.pem").string() +
          "' -subj /CN=Touch -days 30 -outform DER -out '" + certificate.string() + "'");
    Backend::login(tid, UserType::User, kUserPin);
    const auto import = importer(tid, certificate);
    EXPECT_EQ(import->run(), ImportStatus::Done);
    EXPECT_EQ(typesOf(tid), std::vector{ObjectType::CertificateWithKey});
    Backend::logout(tid);
}

struct ContainerCase {
    const char* name;
    const char* file;
    const char* label;  // of the key objects written
};

class ContainerImport : public ObjectImport, public testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerImport, AsksForPasswordAndLoginThenWritesPrivateSensitiveKeys) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto import = importer(tid, kData / GetParam().file);
    EXPECT_EQ(import->run(), ImportStatus::PasswordRequired);
    import->setPassword("wrong");
    EXPECT_THROW(import->run(), Backend::DecodeErrorException);
    import->setPassword(kPassword);
    EXPECT_EQ(import->run(), ImportStatus::LoginRequired);
    Backend::login(tid, UserType::User, kUserPin);
    EXPECT_EQ(import->run(), ImportStatus::Done);
    EXPECT_EQ(typesOf(tid), (std::vector{ObjectType::CertificateWithKey, ObjectType::CertificateWithKey,
                                         ObjectType::Certificate}));

    const auto onToken = toolObjects("Flash Key", kUserPin);
    const auto written = newIds(onToken, {"01", "02"});
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(kindsById(onToken, written[0]),
              (std::map<std::string, int>{{"Certificate", 1}, {"Private Key", 1}, {"Public Key", 1}}));
    for (const auto& object : onToken) {
        if (object.id != written[0] || object.kind == "Certificate") continue;
        EXPECT_EQ(object.label, GetParam().label);
        if (object.kind == "Private Key") {
            EXPECT_TRUE(object.access.starts_with("sensitive")) << object.access;
        }
    }
    // Private: without a login no private key of the new object shows.
    EXPECT_EQ(kindsById(toolObjects("Flash Key"), written[0]),
              (std::map<std::string, int>{{"Certificate", 1}, {"Public Key", 1}}));

    // The same key pair again replaces the old one once confirmed.
    const auto again = importer(tid, kData / GetParam().file);
    again->setPassword(kPassword);
    EXPECT_EQ(again->run(), ImportStatus::ObjectExists);
    again->confirmOverwrite();
    EXPECT_EQ(again->run(), ImportStatus::Done);
    const auto replaced = toolObjects("Flash Key", kUserPin);
    EXPECT_EQ(replaced.size(), onToken.size());
    EXPECT_TRUE(kindsById(replaced, written[0]).empty());
    EXPECT_EQ(typesOf(tid).size(), 3u);
    Backend::logout(tid);
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerImport,
                         testing::Values(ContainerCase{"Rsa", "rsa.p12", "RSA"},
                                         ContainerCase{"EcP256", "ec.p12", "ECDSA"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectImport, FailedKeyWriteKeepsTheObjectsItWouldReplace) {
    const auto tid = tokenWithSerial(kFlashKey);
    Backend::login(tid, UserType::User, kUserPin);
    const auto first = importer(tid, kData / "rsa.p12");
    first->setPassword(kPassword);
    ASSERT_EQ(first->run(), ImportStatus::Done);
    const auto listed = describeObjects(tid);
    const auto onToken = toolObjects("Flash Key", kUserPin);

    const auto again = importer(tid, kData / "rsa.p12");
    again->setPassword(kPassword);
    again->confirmOverwrite();
    // The certificate of the new key pair is refused: the new keys go again,
    // and the key pair it would have replaced stays.
    resetModuleFaults();
    failModuleCall("C_CreateObject", 3, CKR_DEVICE_MEMORY);
    EXPECT_THROW(again->run(), Backend::DeviceMemoryErrorException);
    EXPECT_EQ(toolObjects("Flash Key", kUserPin), onToken);
    EXPECT_EQ(describeObjects(tid).size(), listed.size());

    // The failed step stays current and succeeds once the token takes it.
    resetModuleFaults();
    EXPECT_EQ(again->run(), ImportStatus::Done);
    EXPECT_EQ(toolObjects("Flash Key", kUserPin).size(), onToken.size());
    Backend::logout(tid);
}

// An imported key pair is deleted whole or not at all: without the User's
// login its private key is out of sight, so the delete is refused and leaves
// the token as it was.
TEST_F(ObjectImport, ImportedKeyPairIsDeletedWithItsPrivateKeyOrNotAtAll) {
    const auto tid = tokenWithSerial(kFlashKey);
    Backend::login(tid, UserType::User, kUserPin);
    const auto import = importer(tid, kData / "rsa.p12");
    import->setPassword(kPassword);
    ASSERT_EQ(import->run(), ImportStatus::Done);
    Backend::logout(tid);
    const auto onToken = toolObjects("Flash Key", kUserPin);
    const auto written = newIds(onToken, {"01", "02"});
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(kindsById(onToken, written[0]).size(), 3u);

    const auto ids = Backend::getObjectList(tid);
    for (const auto oid : ids) EXPECT_THROW(Backend::deleteObject(oid), Backend::NotLoggedInException);
    EXPECT_EQ(toolObjects("Flash Key", kUserPin), onToken);
    EXPECT_EQ(Backend::getObjectList(tid), ids);

    Backend::login(tid, UserType::User, kUserPin);
    for (const auto oid : ids) Backend::deleteObject(oid);
    EXPECT_TRUE(Backend::getObjectList(tid).empty());
    Backend::logout(tid);
    EXPECT_TRUE(toolObjects("Flash Key", kUserPin).empty());
}

TEST_F(ObjectImport, ContainersTheTokenCannotTake) {
    const auto tid = tokenWithSerial(kFlashKey);
    const auto unsupported = importer(tid, kData / "ed25519.p12");
    unsupported->setPassword(kPassword);
    EXPECT_THROW(unsupported->run(), Backend::UnsupportedAlgorithmException);

    // Key pairs of class-2 tokens belong to the maker's own CSP.
    const auto classic = tokenWithSerial(kClassicKey);
    Backend::login(classic, UserType::User, "30719602");
    const auto toCsp = importer(classic, kData / "ec.p12");
    toCsp->setPassword(kPassword);
    EXPECT_THROW(toCsp->run(), Backend::MarvoCspOperationProhibitedException);
    EXPECT_TRUE(Backend::getObjectList(classic).empty());
    Backend::logout(classic);
}

}  // namespace
}  // namespace interface_test
