// Writing and deleting objects through the PKCS#11 provider on the stand-in:
// the CKA_ID form, the objects each write makes, roll-back, overwrite checks
// and what a deletion takes along, or why it takes nothing.
#include "softtoken_provider_fixture.h"

#include "backend/source/providers/implementations/uuid.h"

#include "pkcs11/object.h"

#include <regex>
#include <set>

namespace {

using namespace objects_test;
using Backend::StatusCode;
using p11Type = zorvana::pkcs11::AttributeType;

// The token's serial as text for the token file and as a number for addToken; both spell the same
// hex digits, so startWith writes and adds one and the same token.
constexpr char kSerial[] = "3A5F00E1";
constexpr std::uint64_t kSerialValue = 0x3A5F00E1;

// Turns a StatusCode into the int form that statusOf yields and that RefusalCase keeps, so the two
// compare directly.
constexpr int status(StatusCode code) {
    return static_cast<int>(code);
}

// Shorthand for the certificates and keys that every case reads.
const Material& m() {
    return Material::get();
}

// Import data of a certificate with its RSA key; the second field stays empty, so the key reaches
// the provider only through the parsed key data in the third.
Backend::ImportData rsaImport() {
    return {m().rsaCertificate, {}, m().rsa};
}

Backend::ImportData ecImport() {
    return {m().ecCertificate, {}, m().ec};
}

// One token object as the User sees it.
struct Seen {
    // Stays 0 when the module reports no CKA_CLASS, so a missing class shows up in comparisons
    // instead of being skipped.
    CK_OBJECT_CLASS objectClass = 0;
    Bytes ckaId;
    std::string label;
    // Optional, so an object without CKA_PRIVATE or CKA_SENSITIVE compares unequal to one that has
    // the flag set to false.
    std::optional<bool> isPrivate;
    std::optional<bool> sensitive;
    Bytes value;  // certificates only

    // The defaulted comparison lets a whole snapshot be matched against another in one
    // expectation.
    bool operator==(const Seen&) const = default;
};

class PkcsProviderWriteTest : public SoftTokenProviderTest {
protected:
    // The User's session closes before the module goes.
    void TearDown() override {
        session_.reset();
        SoftTokenProviderTest::TearDown();
    }

    // Starts the module over one token, logs the User in and lists it once so
    // the provider has ids for what is there.
    std::vector<Backend::ProviderObject> startWith(const json& objects) {
        writeToken("token", kSerial, objects);
        start();
        tid_ = addToken(kSerialValue);
        session_.emplace(loginUser(kSerial));
        // The returned list carries the provider's own object ids, which writeCertificate and
        // deleteObject take; tests that only write ignore it.
        return provider_->getObjects(tid_, {});
    }

    // Every object of the token, in the order the module reports them.
    std::vector<Seen> tokenObjects() {
        std::vector<Seen> seen;
        // An empty template matches every object, and since the User is logged in, the private
        // keys are among them.
        for (const auto& object : session_->findObjects({})) {
            // All six attributes are asked for in one call; any that the object lacks comes back
            // null and keeps its default in the entry.
            const auto attributes = object.getAttributes(
                {p11Type::Class, p11Type::Id, p11Type::Label, p11Type::Private, p11Type::Sensitive, p11Type::Value});
            Seen entry;
            if (const auto* c = attributes.get<p11Type::Class>()) entry.objectClass = static_cast<CK_OBJECT_CLASS>(c->value());
            if (const auto* id = attributes.get<p11Type::Id>()) entry.ckaId = id->value();
            if (const auto* label = attributes.get<p11Type::Label>()) entry.label = label->value();
            if (const auto* p = attributes.get<p11Type::Private>()) entry.isPrivate = p->value();
            if (const auto* s = attributes.get<p11Type::Sensitive>()) entry.sensitive = s->value();
            // CKA_VALUE is read only for certificates, so key objects are compared by class, id,
            // label and flags alone.
            if (entry.objectClass == CKO_CERTIFICATE)
                if (const auto* v = attributes.get<p11Type::Value>()) entry.value = v->value();
            seen.push_back(entry);
        }
        return seen;
    }

    // Keeps the module's order and compares CKA_ID byte for byte, so an empty Bytes matches
    // objects with an empty id and also objects with no id at all.
    std::vector<Seen> objectsWithId(const Bytes& ckaId) {
        std::vector<Seen> found;
        for (const Seen& object : tokenObjects())
            if (object.ckaId == ckaId) found.push_back(object);
        return found;
    }

    // What a failed write must leave unchanged, in the module's order.
    std::vector<Seen> snapshot() { return tokenObjects(); }

    // Set by startWith; stays 0 for a test that never calls it.
    Backend::Types::tid_t tid_ = 0;
    // Optional, because the session can only exist after login and must be reset on its own in
    // TearDown.
    std::optional<zorvana::pkcs11::Session> session_;
};

// Two hundred ids, each checked for form and length, all distinct, and together showing all four
// variant digits; with 200 draws, the chance that a digit is missing by luck is negligible.
TEST(GenerateUuid, IsARandomVersion4UuidInLowerCaseText) {
    // The third group must begin with 4, the version digit, and the fourth group with 8, 9, a or
    // b, the variant digit.
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<Bytes> seen;
    std::set<char> variants;
    for (int i = 0; i < 200; ++i) {
        const Bytes uuid = Backend::generateUuid();
        ASSERT_EQ(uuid.size(), 36u);
        ASSERT_TRUE(std::regex_match(std::string(uuid.begin(), uuid.end()), form)) << std::string(uuid.begin(), uuid.end());
        // Index 19 is the first character of the fourth group: 8 digits, a dash, 4 digits, a dash,
        // 4 digits and a dash come before it.
        variants.insert(static_cast<char>(uuid[19]));
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(variants, (std::set<char>{'8', '9', 'a', 'b'}));
}

// One key kind to import: the test name, a factory for its import data, and the label that its
// private and public key objects are expected to carry.
struct KeyPairCase {
    const char* name;
    Backend::ImportData (*data)();
    const char* label;
};

class KeyPairImport : public PkcsProviderWriteTest, public testing::WithParamInterface<KeyPairCase> {};

// The token starts with a lone CA certificate under CKA_ID 01, so any other id that appears
// afterwards must belong to the import.
TEST_P(KeyPairImport, MakesPrivateKeyPublicKeyAndCertificateUnderOneNewId) {
    startWith(json::array({certificateObject("01", m().caCertificate)}));
    const Backend::ImportData data = GetParam().data();

    // The label argument passed here does not reach the key objects; they carry the case's label
    // instead, as the checks below show.
    const auto first = provider_->importKeyPair(tid_, data, "ignored", false);
    EXPECT_EQ(first.type, ObjectType::CertificateWithKey);
    EXPECT_EQ(first.body, data.certificate);

    // The one object without the old CA certificate is made of three parts.
    std::optional<Bytes> ckaId;
    for (const Seen& object : tokenObjects())
        if (object.ckaId != Bytes{0x01}) ckaId = object.ckaId;
    ASSERT_TRUE(ckaId);
    const auto parts = objectsWithId(*ckaId);
    // The three parts come in the module's order: private key, then public key, then certificate.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].objectClass, CKO_PRIVATE_KEY);
    EXPECT_EQ(parts[0].isPrivate, true);
    EXPECT_EQ(parts[0].sensitive, true);
    EXPECT_EQ(parts[1].objectClass, CKO_PUBLIC_KEY);
    EXPECT_EQ(parts[1].isPrivate, false);
    EXPECT_EQ(parts[2].objectClass, CKO_CERTIFICATE);
    EXPECT_EQ(parts[2].value, data.certificate);
    EXPECT_EQ(parts[0].label, GetParam().label);
    EXPECT_EQ(parts[1].label, GetParam().label);

    // A second import gets a different id; listing shows both as certificates with keys.
    provider_->importKeyPair(tid_, data, {}, false);
    std::set<Bytes> ids;
    for (const Seen& object : tokenObjects()) ids.insert(object.ckaId);
    EXPECT_EQ(ids.size(), 3u);
    const auto listed = provider_->getObjects(tid_, {});
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [](const auto& o) { return o.type == ObjectType::CertificateWithKey; }),
              2);
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Keys, KeyPairImport,
                         testing::Values(KeyPairCase{"Rsa", rsaImport, "RSA"}, KeyPairCase{"Ec", ecImport, "ECDSA"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    Backend::ImportData (*data)();
    unsigned long nth;  // C_CreateObject refused: 1 private key, 2 public key, 3 certificate
    CK_RV rv;
    std::optional<int> status;  // else the wrapper's exception
};

class KeyPairRefused : public PkcsProviderWriteTest, public testing::WithParamInterface<RefusalCase> {};

// The token holds an RSA certificate, public key and private key under 01, with the modulus shown.
// failCall_ makes the nth C_CreateObject return rv. Whatever part was refused, the snapshot must
// match afterwards; with nth 3, for example, the private and public keys were already made, so
// both have to be destroyed again.
TEST_P(KeyPairRefused, LeavesTheTokenAsItWas) {
    startWith(json::array({certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01"),
                           privateKeyObject("01", {{"CKA_MODULUS", hex(m().rsa.modulus)}})}));
    const auto before = snapshot();
    failCall_("C_CreateObject", GetParam().nth, GetParam().rv);
    const auto data = GetParam().data();
    // Cases with a status expect a BackendException carrying that code; the others expect the
    // module's error to surface as the wrapper's exception.
    if (GetParam().status) {
        EXPECT_EQ(statusOf([&] { provider_->importKeyPair(tid_, data, {}, false); }), GetParam().status);
    } else {
        EXPECT_THROW(provider_->importKeyPair(tid_, data, {}, false), zorvana::pkcs11::Pkcs11Exception);
    }
    EXPECT_EQ(snapshot(), before);
}

// Curve and value refusals on the key objects become DeviceKeyNotSupported. The same codes on an
// object they do not fit, such as a curve code on the RSA public key or a value refusal on the
// certificate, are passed through as a Pkcs11Exception, just like a memory refusal.
INSTANTIATE_TEST_SUITE_P(
    Faults, KeyPairRefused,
    testing::Values(RefusalCase{"EcCurveNotSupported", ecImport, 1, CKR_CURVE_NOT_SUPPORTED, status(StatusCode::DeviceKeyNotSupported)},
                    RefusalCase{"EcPublicKeyValueInvalid", ecImport, 2, CKR_ATTRIBUTE_VALUE_INVALID, status(StatusCode::DeviceKeyNotSupported)},
                    RefusalCase{"RsaValueInvalid", rsaImport, 1, CKR_ATTRIBUTE_VALUE_INVALID, status(StatusCode::DeviceKeyNotSupported)},
                    RefusalCase{"RsaCurveCodeIsNoKeyRefusal", rsaImport, 2, CKR_CURVE_NOT_SUPPORTED, std::nullopt},
                    RefusalCase{"CertificateRefused", rsaImport, 3, CKR_DEVICE_MEMORY, std::nullopt},
                    RefusalCase{"CertificateValueInvalidIsNoKeyRefusal", ecImport, 3, CKR_ATTRIBUTE_VALUE_INVALID, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Import data whose key is monostate holds no key at all; the provider reports InternalError
// before it creates any object.
TEST_F(PkcsProviderWriteTest, KeyPairWithoutKeyIsAnInternalErrorAndWritesNothing) {
    startWith(json::array());
    EXPECT_EQ(statusOf([&] { provider_->importKeyPair(tid_, {m().rsaCertificate, {}, std::monostate{}}, {}, false); }),
              status(StatusCode::InternalError));
    EXPECT_TRUE(tokenObjects().empty());
}

// The CA certificate gets an id of its own instead of joining id 01, so the listing shows it apart
// from the RSA certificate with its key.
TEST_F(PkcsProviderWriteTest, CertificateAloneGetsItsOwnNewId) {
    startWith(json::array({certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01")}));
    const auto written = provider_->importCertificate(tid_, m().caCertificate, {}, false);
    EXPECT_EQ(written.type, ObjectType::Certificate);
    EXPECT_EQ(written.body, m().caCertificate);

    const auto listed = provider_->getObjects(tid_, {});
    ASSERT_EQ(listed.size(), 2u);
    std::set<std::pair<ObjectType, Bytes>> kinds;
    for (const auto& object : listed) kinds.emplace(object.type, object.body);
    EXPECT_TRUE(kinds.contains({ObjectType::Certificate, m().caCertificate}));
    EXPECT_TRUE(kinds.contains({ObjectType::CertificateWithKey, m().rsaCertificate}));
}

// A lone public key under 07 is listed as a single object. Writing a certificate to that object's
// id keeps the id and turns it into a certificate with its key.
TEST_F(PkcsProviderWriteTest, CertificateForAKeyPairJoinsIt) {
    const auto listed = startWith(json::array({rsaPublicKeyObject("07")}));
    ASSERT_EQ(listed.size(), 1u);
    const auto written = provider_->writeCertificate(tid_, m().rsaCertificate, listed[0].id, false, {});
    EXPECT_EQ(written.id, listed[0].id);
    EXPECT_EQ(written.type, ObjectType::CertificateWithKey);
    const auto again = provider_->getObjects(tid_, {});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].type, ObjectType::CertificateWithKey);
    EXPECT_EQ(again[0].body, m().rsaCertificate);
}

// First, without the overwrite flag, the write is refused and nothing changes. Second, with the
// flag but with the certificate's creation refused, the old certificate is still there, so it is
// destroyed only after the new one exists. Third, the write succeeds.
TEST_F(PkcsProviderWriteTest, ReplacingACertificateNeedsTheFlagAndKeepsTheOldOneWhenTheNewIsRefused) {
    const auto listed = startWith(json::array({certificateObject("07", m().rsaCertificate), rsaPublicKeyObject("07")}));
    ASSERT_EQ(listed.size(), 1u);
    const auto before = snapshot();

    EXPECT_EQ(statusOf([&] { provider_->writeCertificate(tid_, m().caCertificate, listed[0].id, false, {}); }),
              status(StatusCode::MatchingObjectExist));
    EXPECT_EQ(snapshot(), before);

    failCall_("C_CreateObject", 1, CKR_DEVICE_MEMORY);
    EXPECT_THROW(provider_->writeCertificate(tid_, m().caCertificate, listed[0].id, true, {}),
                 zorvana::pkcs11::Pkcs11Exception);
    EXPECT_EQ(snapshot(), before);

    provider_->writeCertificate(tid_, m().caCertificate, listed[0].id, true, {});
    const auto certificates = objectsWithId(Bytes{0x07});
    ASSERT_EQ(certificates.size(), 2u);  // the public key and the one new certificate
    EXPECT_EQ(std::count_if(certificates.begin(), certificates.end(),
                            [](const Seen& s) { return s.objectClass == CKO_CERTIFICATE && s.value == m().caCertificate; }),
              1);
}

// 999999 is an id that the provider never handed out, so both the write and the delete fail the
// lookup.
TEST_F(PkcsProviderWriteTest, UnknownIdsAreObjectNotFound) {
    startWith(json::array());
    EXPECT_EQ(statusOf([&] { provider_->writeCertificate(tid_, m().rsaCertificate, 999999, true, {}); }),
              status(StatusCode::ObjectNotFound));
    EXPECT_EQ(statusOf([&] { provider_->deleteObject(tid_, 999999, {}); }), status(StatusCode::ObjectNotFound));
}

// Id 01 holds four objects, one of them a CKO_DATA object. Listing shows only two entries, yet
// deleting the first removes all four objects under 01, the data object included.
TEST_F(PkcsProviderWriteTest, DeletingTakesEverythingWithTheSameId) {
    const auto listed = startWith(json::array(
        {certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01"), privateKeyObject("01"),
         json{{"CKA_CLASS", "CKO_DATA"}, {"CKA_TOKEN", true}, {"CKA_ID", "01"}},
         certificateObject("02", m().caCertificate)}));
    ASSERT_EQ(listed.size(), 2u);
    provider_->deleteObject(tid_, listed[0].id, {});
    const auto left = tokenObjects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].ckaId, Bytes{0x02});
    // The id stays known: deleting again finds nothing left to destroy.
    EXPECT_NO_THROW(provider_->deleteObject(tid_, listed[0].id, {}));
}

struct SharedIdCase {
    const char* name;
    std::optional<std::string> id;  // none: no CKA_ID attribute at all
};

// Test names and failure messages show the case by its name.
void PrintTo(const SharedIdCase& c, std::ostream* out) {
    *out << c.name;
}

class SharedIdDeletion : public PkcsProviderWriteTest, public testing::WithParamInterface<SharedIdCase> {
protected:
    // The builders are given an empty id, and this then replaces it with the case's id, or drops
    // CKA_ID entirely for the NoId case.
    json withId(json attributes) const {
        if (GetParam().id) return withExtra(attributes, {{"CKA_ID", *GetParam().id}});
        return without(attributes, "CKA_ID");
    }
};

// Objects sharing one CKA_ID, or having none, are each deleted with their own
// parts only: an RSA key pair whose private key shows its modulus, a CA
// certificate, and an EC key pair whose private key shows no point but is the
// only one of its kind.
TEST_P(SharedIdDeletion, TakesOnlyTheObjectsOwnParts) {
    // Six objects with one shared id, or none, form three groups: an RSA certificate with its key
    // pair, a CA certificate, and an EC key pair. They are listed in that order, with the
    // certificate with key first and the key pair last.
    const auto listed = startWith(json::array(
        {withId(certificateObject("", m().rsaCertificate)), withId(rsaPublicKeyObject("")),
         withId(privateKeyObject("", {{"CKA_MODULUS", hex(m().rsa.modulus)}})),
         withId(certificateObject("", m().caCertificate)), withId(ecPublicKeyObject("")),
         withId(privateKeyObject("", {{"CKA_KEY_TYPE", "CKK_EC"}}))}));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].type, ObjectType::CertificateWithKey);
    EXPECT_EQ(listed[0].body, m().rsaCertificate);
    EXPECT_EQ(listed[1].type, ObjectType::Certificate);
    EXPECT_EQ(listed[2].type, ObjectType::KeyPair);

    // The classes still on the token, in the module's order; called again after each delete.
    const auto classes = [&] {
        std::vector<CK_OBJECT_CLASS> left;
        for (const Seen& object : tokenObjects()) left.push_back(object.objectClass);
        return left;
    };
    // The RSA group goes first: its private key is told apart by its modulus, which leaves the CA
    // certificate and both EC parts.
    provider_->deleteObject(tid_, listed[0].id, {});
    EXPECT_EQ(classes(), (std::vector<CK_OBJECT_CLASS>{CKO_CERTIFICATE, CKO_PUBLIC_KEY, CKO_PRIVATE_KEY}));
    EXPECT_EQ(tokenObjects()[0].value, m().caCertificate);
    // Once the RSA private key is gone, the EC private key is the only private key left, so
    // deleting the key pair can take it even though it shows no point.
    provider_->deleteObject(tid_, listed[2].id, {});
    EXPECT_EQ(classes(), std::vector<CK_OBJECT_CLASS>{CKO_CERTIFICATE});
    provider_->deleteObject(tid_, listed[1].id, {});
    EXPECT_TRUE(tokenObjects().empty());
}

// The three forms are no CKA_ID, an empty CKA_ID, and one shared value.
INSTANTIATE_TEST_SUITE_P(Forms, SharedIdDeletion,
                         testing::Values(SharedIdCase{"NoId", std::nullopt}, SharedIdCase{"EmptyId", ""},
                                         SharedIdCase{"SameId", "05"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two private keys that show no public numbers, one key pair to delete: which
// one is its own cannot be told, so nothing goes.
TEST_F(PkcsProviderWriteTest, DeletingAKeyPairWhosePrivateKeyCannotBeToldApartChangesNothing) {
    // Under 05 there are two certificates, one RSA public key and two private keys that show no
    // public numbers. The third listed entry is the key pair; neither private key can be matched
    // to it, so the delete is refused with InternalError and the snapshot stays the same.
    const auto listed =
        startWith(json::array({certificateObject("05", m().caCertificate), certificateObject("05", m().ecCertificate),
                               rsaPublicKeyObject("05"), privateKeyObject("05"), privateKeyObject("05")}));
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_EQ(listed[2].type, ObjectType::KeyPair);
    const auto before = snapshot();
    EXPECT_EQ(statusOf([&] { provider_->deleteObject(tid_, listed[2].id, {}); }), status(StatusCode::InternalError));
    EXPECT_EQ(snapshot(), before);
}

// Refusals the token announces (CKA_DESTROYABLE false) are found before
// anything is destroyed.
TEST_F(PkcsProviderWriteTest, PartsTheModuleWillNotDestroyStopTheDeleteBeforeItStarts) {
    // Two key pairs, each with a private key marked not destroyable; they differ in key kind and
    // in the private key's label. The first is refused with a CryptoProOperationProhibited status,
    // while the second surfaces the wrapper's ActionProhibitedException. Neither refusal destroys
    // anything.
    const auto listed = startWith(json::array(
        {certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01"),
         privateKeyObject("01", {{"CKA_DESTROYABLE", false}, {"CKA_LABEL", "Crypto Pro container 1"}}),
         certificateObject("02", m().ecCertificate), ecPublicKeyObject("02"),
         privateKeyObject("02", {{"CKA_DESTROYABLE", false}, {"CKA_LABEL", "Crypto Protected"}})}));
    ASSERT_EQ(listed.size(), 2u);
    const auto before = snapshot();

    EXPECT_EQ(statusOf([&] { provider_->deleteObject(tid_, listed[0].id, {}); }),
              status(StatusCode::CryptoProOperationProhibited));
    EXPECT_THROW(provider_->deleteObject(tid_, listed[1].id, {}), zorvana::pkcs11::ActionProhibitedException);
    EXPECT_EQ(snapshot(), before);
}

// A token that fails part-way all the same: the failure is reported, and the
// private key went first, so nothing is left that the list does not show.
TEST_F(PkcsProviderWriteTest, DeleteFailingPartWayIsReportedAndLeavesTheObjectListed) {
    const auto listed = startWith(json::array({certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01"),
                                               privateKeyObject("01")}));
    ASSERT_EQ(listed.size(), 1u);
    // The second C_DestroyObject fails, so only the first destroy, the private key's, has taken
    // effect when the error is thrown.
    failCall_("C_DestroyObject", 2, CKR_DEVICE_ERROR);
    EXPECT_THROW(provider_->deleteObject(tid_, listed[0].id, {}), zorvana::pkcs11::DeviceErrorException);
    const auto left = objectsWithId(Bytes{0x01});
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].objectClass, CKO_CERTIFICATE);
    EXPECT_EQ(left[1].objectClass, CKO_PUBLIC_KEY);
    // A fresh listing still finds the certificate and public key under 01, and shows them as one
    // certificate with its key.
    const auto again = provider_->getObjects(tid_, {});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].type, ObjectType::CertificateWithKey);
}

// addToken is given a serial that no written token carries, and importing to that id is answered
// with TokenNotPresent.
TEST_F(PkcsProviderWriteTest, GoneTokenIsTokenNotPresent) {
    startWith(json::array());
    EXPECT_EQ(statusOf([&] { provider_->importCertificate(addToken(0xDEAD), m().caCertificate, {}, false); }),
              status(StatusCode::TokenNotPresent));
}

}  // namespace
