// Listing a token's objects through the PKCS#11 provider on the stand-in:
// pairing by CKA_ID (and by key where objects share one), order, private
// objects, keys that cannot be described and objects that vanish while they
// are read.
#include "softtoken_provider_fixture.h"

#include "../log_capture.h"

#include <functional>
#include <set>
#include <thread>

namespace {

using namespace objects_test;

// The same serial twice: writeToken and loginUser take the text, while addToken records the number
// in the store for the provider.
constexpr char kSerial[] = "3A5F00A1";
constexpr std::uint64_t kSerialValue = 0x3A5F00A1;

// Names a Material field, so expected bodies can sit in the static case table without reading
// fixture files at start-up.
enum class Body { RsaCertificate, EcCertificate, CaCertificate, RsaKey, EcKey };

const Bytes& bodyOf(Body body) {
    const auto& m = Material::get();
    switch (body) {
    case Body::RsaCertificate: return m.rsaCertificate;
    case Body::EcCertificate: return m.ecCertificate;
    case Body::CaCertificate: return m.caCertificate;
    case Body::RsaKey: return m.rsaSpki;
    case Body::EcKey: return m.ecSpki;
    }
    // Reached only for a value outside the enumerators, since every one returns above.
    throw std::logic_error("body");
}

// One entry the listing must return, in list order: its kind and the exact bytes of its body.
struct Listed {
    ObjectType type;
    Body body;
};

struct Fault {
    unsigned long nth;  // of C_GetAttributeValue, counted from the start of the listing
    CK_RV rv;
};

// The token's objects come from a function, so Material's files are read when the case runs, not
// while kCases is being initialized. An empty `expected` or `logged` means nothing is listed or
// logged.
struct ListingCase {
    const char* name;
    std::function<json()> objects;
    std::vector<Listed> expected{};
    bool login = false;
    std::optional<Fault> fault{};
    // Compared as a whole with the captured log texts, order included, so any extra or missing
    // message fails the case.
    std::vector<std::string> logged{};
};

const Material& m() {
    return Material::get();
}

// A point of 65 bytes that is not on P-256.
const std::string kOffCurvePoint = "044104" + std::string(128, '1');

// Each case's expected list also fixes the order: certificates come first, then key pairs, each
// group in ascending CKA_ID order.
const ListingCase kCases[] = {
    {.name = "EmptyToken", .objects = [] { return json::array(); }},
    {.name = "CertificateWithItsKeyIsOneObject",
     .objects = [] { return json::array({certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01")}); },
     .expected = {{ObjectType::CertificateWithKey, Body::RsaCertificate}}},
    {.name = "CertificateAlone",
     .objects = [] { return json::array({certificateObject("02", m().caCertificate)}); },
     .expected = {{ObjectType::Certificate, Body::CaCertificate}}},
    {.name = "KeyPairsWithoutCertificateAreSubjectPublicKeyInfos",
     .objects = [] { return json::array({rsaPublicKeyObject("03"), ecPublicKeyObject("04")}); },
     .expected = {{ObjectType::KeyPair, Body::RsaKey}, {ObjectType::KeyPair, Body::EcKey}}},
    {.name = "EveryCertificateUnderOneIdIsListedAndTheKeyJoinsItsOwn",
     .objects =
         [] {
             // Two certificates share ID 01 and both are listed, in token order. The RSA key joins
             // only the RSA certificate, which holds its key, so the CA certificate stays a plain
             // Certificate.
             return json::array({certificateObject("01", m().caCertificate),
                                 certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01")});
         },
     .expected = {{ObjectType::Certificate, Body::CaCertificate},
                  {ObjectType::CertificateWithKey, Body::RsaCertificate}}},
    {.name = "KeyPairsUnderOneIdAreEachListed",
     .objects =
         [] {
             // The EC key joins the EC certificate under the shared ID. The RSA key finds no
             // certificate with its key, so it stays a KeyPair listed after the certificate.
             return json::array(
                 {rsaPublicKeyObject("01"), ecPublicKeyObject("01"), certificateObject("01", m().ecCertificate)});
         },
     .expected = {{ObjectType::CertificateWithKey, Body::EcCertificate}, {ObjectType::KeyPair, Body::RsaKey}}},
    {.name = "CertificatesWithoutIdAreEachListed",
     .objects =
         [] {
             // A missing CKA_ID and an empty one are treated alike. The three certificates come
             // out in token order, and the ID-less EC key joins the EC certificate.
             return json::array({without(certificateObject("", m().rsaCertificate), "CKA_ID"),
                                 certificateObject("", m().caCertificate),
                                 without(certificateObject("", m().ecCertificate), "CKA_ID"),
                                 without(ecPublicKeyObject(""), "CKA_ID")});
         },
     .expected = {{ObjectType::Certificate, Body::RsaCertificate},
                  {ObjectType::Certificate, Body::CaCertificate},
                  {ObjectType::CertificateWithKey, Body::EcCertificate}}},
    {.name = "PublicKeysStoredPrivateAreNotListed",
     .objects =
         [] {
             // CKA_PRIVATE public keys are left out even after login, so the certificate under 01
             // loses its key and is listed alone.
             return json::array({certificateObject("01", m().rsaCertificate),
                                 rsaPublicKeyObject("01", {{"CKA_PRIVATE", true}}),
                                 ecPublicKeyObject("02", {{"CKA_PRIVATE", true}})});
         },
     .expected = {{ObjectType::Certificate, Body::RsaCertificate}},
     .login = true},
    {.name = "CertificateWithoutValueLeavesItsKeyPair",
     .objects =
         [] { return json::array({without(certificateObject("01", {}), "CKA_VALUE"), rsaPublicKeyObject("01")}); },
     .expected = {{ObjectType::KeyPair, Body::RsaKey}}},
    {.name = "CertificateWithUndecodableValueLeavesItsKeyPair",
     .objects =
         [] {
             // These bytes do not parse as a certificate, so that certificate is dropped with one
             // log line and its key under 01 becomes a KeyPair. The CA certificate under 02 is
             // unaffected.
             return json::array({certificateObject("01", Bytes{0x30, 0x03, 0x02, 0x01}), rsaPublicKeyObject("01"),
                                 certificateObject("02", m().caCertificate)});
         },
     .expected = {{ObjectType::Certificate, Body::CaCertificate}, {ObjectType::KeyPair, Body::RsaKey}},
     .logged = {"Certificate value on the token is not a DER certificate"}},
    {.name = "ObjectsWithoutIdShareTheEmptyId",
     .objects =
         [] {
             // Both objects lack CKA_ID and still pair, as if both had the same empty ID.
             return json::array({without(certificateObject("", m().ecCertificate), "CKA_ID"),
                                 without(ecPublicKeyObject(""), "CKA_ID")});
         },
     .expected = {{ObjectType::CertificateWithKey, Body::EcCertificate}}},
    {.name = "CertificatesFirstThenKeysEachInAscendingIdOrder",
     .objects =
         [] {
             // Worked order: certificates 01 then 03. Keys follow as the ID-less RSA key, then 02
             // (EC), then 0201 (RSA), because an empty ID sorts first and 02 sorts before the
             // longer 0201.
             return json::array({certificateObject("03", m().caCertificate), rsaPublicKeyObject("0201"),
                                 ecPublicKeyObject("02"), certificateObject("01", m().ecCertificate),
                                 without(rsaPublicKeyObject(""), "CKA_ID")});
         },
     .expected = {{ObjectType::Certificate, Body::EcCertificate},
                  {ObjectType::Certificate, Body::CaCertificate},
                  {ObjectType::KeyPair, Body::RsaKey},
                  {ObjectType::KeyPair, Body::EcKey},
                  {ObjectType::KeyPair, Body::RsaKey}}},
    {.name = "KeysThatCannotBeDescribedAreLoggedAndLeftOut",
     .objects =
         [] {
             // Keys 02 through 0a each fail in their own way and each logs one line, in ID order,
             // with 07 and 08 giving the same text. Only 01 and 0b survive.
             return json::array({
                 rsaPublicKeyObject("01"),
                 ecPublicKeyObject("02", {{"CKA_EC_POINT", "03020000"}}),
                 ecPublicKeyObject("03", {{"CKA_EC_POINT", kOffCurvePoint}}),
                 ecPublicKeyObject("04", {{"CKA_EC_PARAMS", "0500"}}),
                 without(rsaPublicKeyObject("05"), "CKA_PUBLIC_EXPONENT"),
                 rsaPublicKeyObject("06", {{"CKA_KEY_TYPE", 1}}),
                 rsaPublicKeyObject("07", {{"CKA_KEY_TYPE", "CKK_GOSTR3410"}}),
                 rsaPublicKeyObject("08", {{"CKA_KEY_TYPE", "CKK_VENDOR_GOST512"}}),
                 without(rsaPublicKeyObject("09"), "CKA_KEY_TYPE"),
                 rsaPublicKeyObject("0a", {{"CKA_KEY_TYPE", "hex:00000000"}}),
                 ecPublicKeyObject("0b"),
             });
         },
     .expected = {{ObjectType::KeyPair, Body::RsaKey}, {ObjectType::KeyPair, Body::EcKey}},
     .logged = {"Can't strip der encoded EC point", "Can't convert pkcs ec point to the ossl one",
                "unable to convert EC parameters", "no pubExp or mod", "unknown key type1",
                "unable to wrap session with zvEngine", "unable to wrap session with zvEngine",
                "no key type for given pub key", "Wrong PKCS11 attribute length"}},
    {.name = "PrivateCertificateIsHiddenBeforeLogin",
     .objects =
         [] {
             // Without a login the private certificate is not seen, so only the EC key under 02 is
             // listed.
             return json::array(
                 {certificateObject("01", m().rsaCertificate, {{"CKA_PRIVATE", true}}), ecPublicKeyObject("02")});
         },
     .expected = {{ObjectType::KeyPair, Body::EcKey}}},
    {.name = "PrivateCertificateIsListedAfterLogin",
     .objects =
         [] {
             // Same token as the previous case. With the user logged in, the private certificate
             // appears, first as certificates come first.
             return json::array(
                 {certificateObject("01", m().rsaCertificate, {{"CKA_PRIVATE", true}}), ecPublicKeyObject("02")});
         },
     .expected = {{ObjectType::Certificate, Body::RsaCertificate}, {ObjectType::KeyPair, Body::EcKey}},
     .login = true},
    // The reads, in order: each public key's CKA_PRIVATE and CKA_ID, each
    // certificate's CKA_ID, each certificate's value, then each remaining
    // key's type and numbers; the wrapper makes two calls per read.
    {.name = "PublicKeyVanishingWhileListedIsLeftOut",
     .objects =
         [] {
             // Counting one read per public key for both of its attributes, and two calls per
             // read, a fault at call 1 lands in the first pair: the RSA key's read. The key is
             // dropped and the certificate under 01 is listed without it.
             return json::array(
                 {certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01"), ecPublicKeyObject("02")});
         },
     .expected = {{ObjectType::Certificate, Body::RsaCertificate}, {ObjectType::KeyPair, Body::EcKey}},
     .fault = Fault{1, CKR_OBJECT_HANDLE_INVALID},
     .logged = {"Token object disappeared while objects were listed"}},
    {.name = "CertificateVanishingBeforeItsValueIsReadLeavesItsKeyPair",
     .objects =
         [] {
             // Two key reads, then the certificate's CKA_ID read, fill three pairs of calls, so
             // call 7 lands in the fourth pair, the certificate value. In the next case, with no
             // certificates, call 5 lands in the third pair: the RSA key's type read.
             return json::array(
                 {certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01"), ecPublicKeyObject("02")});
         },
     .expected = {{ObjectType::KeyPair, Body::RsaKey}, {ObjectType::KeyPair, Body::EcKey}},
     .fault = Fault{7, CKR_OBJECT_HANDLE_INVALID},
     .logged = {"Token object disappeared while objects were listed"}},
    {.name = "KeyVanishingWhileItIsConvertedIsLeftOut",
     .objects = [] { return json::array({rsaPublicKeyObject("01"), ecPublicKeyObject("02")}); },
     .expected = {{ObjectType::KeyPair, Body::EcKey}},
     .fault = Fault{5, CKR_OBJECT_HANDLE_INVALID},
     .logged = {"Token object disappeared while objects were listed"}},
};

// Test names and failure messages show the case by its name.
void PrintTo(const ListingCase& c, std::ostream* out) {
    *out << c.name;
}

// Each ListingCase runs on a fresh fixture, with its own temporary token directory and module
// instance.
class PkcsProviderListing : public SoftTokenProviderTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(PkcsProviderListing, ListsWhatTheTokenHolds) {
    const ListingCase& c = GetParam();
    // The token file has to exist before start(), because the module reads the token files when it
    // is loaded.
    writeToken("token", kSerial, c.objects());
    start();
    const auto tid = addToken(kSerialValue);
    // Kept in scope to the end of the test: the session is what holds the login while getObjects
    // runs.
    std::optional<zorvana::pkcs11::Session> login;
    if (c.login) login.emplace(loginUser(kSerial));

    // Created after set-up and login, so only messages from the listing are compared.
    LogCapture log;
    // Resetting here makes Fault::nth count from the listing rather than from the calls made by
    // start, addToken or login.
    resetHooks_();
    if (c.fault) failCall_("C_GetAttributeValue", c.fault->nth, c.fault->rv);
    const auto objects = provider_->getObjects(tid, "");
    // Clears the injected failure so teardown's calls into the module are not affected.
    resetHooks_();

    // Sizes are asserted first, so the loop never indexes past either vector.
    ASSERT_EQ(objects.size(), c.expected.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i].type, c.expected[i].type);
        EXPECT_EQ(objects[i].body, bodyOf(c.expected[i].body));
    }
    // An empty `logged` requires the listing to log nothing at all.
    EXPECT_EQ(log.texts(), c.logged);
}

// The case names become test names, so each name must be a valid identifier and unique.
INSTANTIATE_TEST_SUITE_P(Cases, PkcsProviderListing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using PkcsProviderTest = SoftTokenProviderTest;

// The token yields two objects: the RSA certificate joined with its key, and the EC key pair.
TEST_F(PkcsProviderTest, EveryListingIssuesNewIdsAndOldIdsStillResolve) {
    writeToken("token", kSerial, json::array({certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01"),
                                              ecPublicKeyObject("02")}));
    start();
    const auto tid = addToken(kSerialValue);

    // Two listings of an unchanged token must agree in content and order but not in IDs.
    const auto first = provider_->getObjects(tid, "");
    const auto second = provider_->getObjects(tid, "");
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    std::set<Backend::ProviderObjectId> ids;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].body, second[i].body);
        EXPECT_EQ(first[i].type, second[i].type);
        ids.insert(first[i].id);
        ids.insert(second[i].id);
    }
    // Four distinct IDs across the two listings of two objects each: every listing issues fresh
    // IDs.
    EXPECT_EQ(ids.size(), 4u);
    // The first listing's ids still find their objects.
    EXPECT_EQ(provider_->getObjectInfoEx(tid, first[0].id, "").state, Backend::Types::ObjectInfoEx::State::NoPrivateKey);
}

// Each thread lists its own token 20 times and compares the results with a listing made beforehand
// without concurrency.
TEST_F(PkcsProviderTest, TokensAreListedInParallel) {
    writeToken("one", "3A5F00A1", json::array({certificateObject("01", m().rsaCertificate), rsaPublicKeyObject("01")}));
    writeToken("two", "3A5F00A2", json::array({ecPublicKeyObject("01"), certificateObject("02", m().caCertificate)}));
    start();
    const auto one = addToken(0x3A5F00A1);
    const auto two = addToken(0x3A5F00A2);

    // Taken before the threads start, so concurrent results are compared against a single-threaded
    // reference.
    const auto expectedOne = provider_->getObjects(one, "");
    const auto expectedTwo = provider_->getObjects(two, "");
    // A failed ASSERT here only returns from the lambda, ending that thread's loop early.
    auto listRepeatedly = [&](Backend::Types::tid_t tid, const std::vector<Backend::ProviderObject>& expected) {
        for (int i = 0; i < 20; ++i) {
            const auto objects = provider_->getObjects(tid, "");
            ASSERT_EQ(objects.size(), expected.size());
            for (std::size_t j = 0; j < objects.size(); ++j) EXPECT_EQ(objects[j].body, expected[j].body);
            // front() is safe because both tokens list at least one object and the size was just
            // asserted. The fresh ID must resolve while the other thread is listing too.
            EXPECT_NO_THROW(provider_->getObjectInfoEx(tid, objects.front().id, ""));
        }
    };
    // cref hands the thread a reference to the expected list, which outlives the thread since both
    // are joined below.
    std::thread first(listRepeatedly, one, std::cref(expectedOne));
    std::thread second(listRepeatedly, two, std::cref(expectedTwo));
    first.join();
    second.join();
}

}  // namespace
