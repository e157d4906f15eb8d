// The object parser: descriptions of each object type, export files read
// back by the openssl CLI, key bits and key algorithms.
#include "backend/source/parser/object_json.h"
#include "backend/source/parser/object_parser.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <sys/stat.h>

#include <algorithm>

namespace parser_test {
namespace {

using Backend::json;
using Backend::ObjectBytes;
using ObjectType = Backend::Types::Object::ObjectType;

// Both codes as plain ints, the type these tests compare statusOf results against.
constexpr int kInternalError = static_cast<int>(Backend::StatusCode::InternalError);
constexpr int kFileSystemError = static_cast<int>(Backend::StatusCode::FileSystemError);

// The SubjectPublicKeyInfo of a fixture's key: the body of a key pair
// without certificate.
Backend::Bytes publicKeyInfoOf(const std::string& fixture) {
    const auto certificate = pemCertificate(dataFile(fixture));
    unsigned char* der = nullptr;
    // With *der null, i2d_PUBKEY allocates the output buffer itself and returns its length. The
    // bytes are copied into the vector and the buffer is then released with OPENSSL_free.
    // X509_get0_pubkey takes no reference, so the key needs no freeing.
    const int length = i2d_PUBKEY(X509_get0_pubkey(certificate.get()), &der);
    Backend::Bytes bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

// Returns the CLI's SHA-256 fingerprint line for a certificate file. Two files give the same line
// only when their certificates have the same DER encoding, whether each is stored as DER or PEM.
std::string fingerprint(const fs::path& file, const char* form) {
    return run(std::string("openssl x509 -noout -fingerprint -sha256 -inform ") + form + " -in '" + file.string() + "'");
}

// Each test gets its own empty folder, named by process id and test name so parallel processes and
// different tests never share one. SetUp first removes anything left by an earlier run, and
// TearDown deletes the folder with its contents.
class ObjectParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zv-parser-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Returns sorted file names only, so a test can compare the whole folder with a fixed list and
    // notice any stray file.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Backend::ObjectParser parser_;
    fs::path folder_;
    // Both bodies come from the same fixture: the key pair body is that certificate's own
    // SubjectPublicKeyInfo.
    const Backend::Bytes certificate_ = fixtureDer("rsa-extensions.pem");
    const Backend::Bytes keyInfo_ = publicKeyInfoOf("rsa-extensions.pem");
};

TEST_F(ObjectParserTest, ParseDescribesEachTypeAndKeepsProviderTypes) {
    for (const auto type : {ObjectType::CertificateWithKey, ObjectType::Certificate}) {
        const auto object = parser_.parse(ObjectBytes(certificate_, type), {0, 1});
        EXPECT_EQ(object.type, type);
        EXPECT_EQ(object.providerTypes, (std::set<int>{0, 1}));
        const json document = json::parse(object.json);
        // The first key must be serialNumber, so the document keeps its own field order rather
        // than any key sorting.
        EXPECT_EQ(document.begin().key(), "serialNumber");
        EXPECT_EQ(document["serialNumber"], "8f0a1b2c3d4e5f60");
        // The stored text must equal its own compact dump, meaning no indentation or spaces
        // between tokens.
        EXPECT_EQ(object.json, document.dump());  // compact text
    }

    // A KeyPair body is a bare SubjectPublicKeyInfo. Its document holds only keyInfo, and the
    // empty provider type set passed in stays empty.
    const auto keyPair = parser_.parse(ObjectBytes(keyInfo_, ObjectType::KeyPair), {});
    EXPECT_EQ(keyPair.type, ObjectType::KeyPair);
    EXPECT_TRUE(keyPair.providerTypes.empty());
    const json document = json::parse(keyPair.json);
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document["keyInfo"]["algorithm"], json::parse(R"({"id":"rsa","parameters":2048})"));
    // The same key as the certificate's, described the same way.
    EXPECT_EQ(document["keyInfo"],
              json::parse(parser_.parse(ObjectBytes(certificate_, ObjectType::Certificate), {}).json)["subjectPublicKeyInfo"]);
}

TEST_F(ObjectParserTest, BodiesThatDoNotDecode) {
    const Backend::Bytes garbage = {0x30, 0x03, 0x02, 0x01};
    // A key pair body that does not decode is still described, with keyInfo null, rather than
    // refused.
    EXPECT_EQ(parser_.parse(ObjectBytes(garbage, ObjectType::KeyPair), {}).json, R"({"keyInfo":null})");
    try {
        // A key info body handed over as a certificate must throw this message. Reaching
        // ADD_FAILURE means the call returned instead.
        parser_.parse(ObjectBytes(keyInfo_, ObjectType::Certificate), {});
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "data is not a certificate");
    }
}

TEST_F(ObjectParserTest, NamesWithBytesThatAreNotUtf8AreStillDescribed) {
    const Backend::Bytes der = fixtureDer("non-utf8.pem");
    const auto object = parser_.parse(ObjectBytes(der, ObjectType::Certificate), {});
    const json document = json::parse(object.json);  // valid UTF-8 throughout
    // The common name's bytes that are not UTF-8 come out as U+FFFD replacement characters, while
    // the valid UTF-8 in the organization name passes through unchanged.
    EXPECT_EQ(document["subject"]["commonName"], "Bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!");
    EXPECT_EQ(document["subject"]["organizationName"], "Caf\xC3\xA9 Org");
}

TEST_F(ObjectParserTest, ExportWritesCertificateTheCliReadsBack) {
    const std::string source = fingerprint(dataFile("rsa-extensions.pem"), "PEM");
    const std::pair<int, const char*> formats[] = {{Backend::ExportFormat::Der, "DER"}, {Backend::ExportFormat::Pem, "PEM"}};
    for (const auto& [format, form] : formats) {
        const fs::path file = folder_ / (std::string("exported.") + form);
        // A CertificateWithKey body is exported as its certificate alone; the fingerprint
        // comparison proves the bytes match the source.
        parser_.exportToFile(file, format, ObjectBytes(certificate_, ObjectType::CertificateWithKey), "");
        EXPECT_EQ(fingerprint(file, form), source) << form;
    }
    // rfind with position 0 is a starts-with test: the PEM file must begin with the certificate
    // header, with nothing before it.
    EXPECT_EQ(fileText(folder_ / "exported.PEM").rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
    // Only the two targets remain in the folder, so no helper file survives an export.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"exported.DER", "exported.PEM"}));  // no temporary files left
}

TEST_F(ObjectParserTest, ExportFileFollowsTheUmask) {
    // 0640 is 0666 masked by 027. The old umask is restored right after the export, before any
    // assertion can end the test early.
    const mode_t previous = ::umask(027);
    const fs::path file = folder_ / "exported.cer";
    parser_.exportToFile(file, Backend::ExportFormat::Der, ObjectBytes(certificate_, ObjectType::Certificate), "");
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(ObjectParserTest, ExportReplacesAnExistingFileWhole) {
    const fs::path file = folder_ / "exported.pem";
    // Ten thousand bytes is far longer than the certificate, so an export that overwrote without
    // truncating would leave trailing x's and change the fingerprint.
    std::ofstream(file) << std::string(10000, 'x');
    parser_.exportToFile(file, Backend::ExportFormat::Pem, ObjectBytes(certificate_, ObjectType::Certificate), "");
    EXPECT_EQ(fingerprint(file, "PEM"), fingerprint(dataFile("rsa-extensions.pem"), "PEM"));
}

TEST_F(ObjectParserTest, FailedExportsLeaveNothingBehind) {
    const fs::path file = folder_ / "exported.cer";
    // Runs one export and yields its status code, so each failing combination reads as a single
    // comparison.
    const auto exportAs = [&](const fs::path& path, int format, const Backend::Bytes& body, ObjectType type) {
        return statusOf([&] { parser_.exportToFile(path, format, ObjectBytes(body, type), ""); });
    };
    // Three refusals: a key pair body, the unknown format number 2, and a target whose parent
    // folder does not exist. None of them may leave a file behind.
    EXPECT_EQ(exportAs(file, Backend::ExportFormat::Der, keyInfo_, ObjectType::KeyPair), kInternalError);
    EXPECT_EQ(exportAs(file, 2, certificate_, ObjectType::Certificate), kInternalError);
    EXPECT_EQ(exportAs(folder_ / "missing" / "exported.cer", Backend::ExportFormat::Der, certificate_,
                       ObjectType::Certificate),
              kFileSystemError);
    EXPECT_TRUE(folderEntries().empty());

    // A target that cannot be replaced (a folder) stays as it was, and the
    // temporary file is removed.
    fs::create_directory(folder_ / "taken");
    std::ofstream(folder_ / "taken" / "inside") << "kept";
    // The target path is an existing folder, so the final replacement fails with a file system
    // error.
    EXPECT_EQ(exportAs(folder_ / "taken", Backend::ExportFormat::Pem, certificate_, ObjectType::Certificate),
              kFileSystemError);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"taken"});
    EXPECT_EQ(fileText(folder_ / "taken" / "inside"), "kept");
}

TEST_F(ObjectParserTest, PublicKeyBitsMatchAcrossObjectTypes) {
    // Both bodies hold the same key, so the certificate's bits must equal the bare key pair's.
    const Backend::Bytes fromCertificate = parser_.publicKey(ObjectBytes(certificate_, ObjectType::CertificateWithKey));
    EXPECT_EQ(parser_.publicKey(ObjectBytes(keyInfo_, ObjectType::KeyPair)), fromCertificate);
    // The BIT STRING contents (an RSAPublicKey), not the whole SubjectPublicKeyInfo.
    ASSERT_FALSE(fromCertificate.empty());
    EXPECT_EQ(fromCertificate.size(), 270u);
    // A body that does not match its declared type, and the undeclared type number 7, are each
    // refused with InternalError.
    EXPECT_EQ(statusOf([&] { parser_.publicKey(ObjectBytes(keyInfo_, ObjectType::Certificate)); }), kInternalError);
    EXPECT_EQ(statusOf([&] { parser_.publicKey(ObjectBytes(certificate_, ObjectType::KeyPair)); }), kInternalError);
    EXPECT_EQ(statusOf([&] { parser_.publicKey(ObjectBytes(certificate_, static_cast<ObjectType>(7))); }),
              kInternalError);
}

TEST_F(ObjectParserTest, KeyAlgorithmOfCertificates) {
    // RSA, P-256 and Ed25519 certificates all map to OtherKeyAlgorithm, and a KeyPair body is
    // refused outright.
    for (const char* fixture : {"rsa-extensions.pem", "ec-p256.pem", "ed25519.pem"})
        EXPECT_EQ(parser_.keyAlgorithm(ObjectBytes(fixtureDer(fixture), ObjectType::Certificate)),
                  Backend::KeyAlgorithm::OtherKeyAlgorithm)
            << fixture;
    EXPECT_EQ(statusOf([&] { parser_.keyAlgorithm(ObjectBytes(keyInfo_, ObjectType::KeyPair)); }), kInternalError);
}

}  // namespace
}  // namespace parser_test
