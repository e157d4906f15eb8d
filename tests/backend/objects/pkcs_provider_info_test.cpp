// Key information, token lookup by serial number and the provider's fixed
// answers, on the token-module stand-in.
#include "softtoken_provider_fixture.h"

#include <stdexcept>

namespace {

using namespace objects_test;
using State = Backend::Types::ObjectInfoEx::State;
using Backend::StatusCode;

constexpr int status(StatusCode code) {
    return static_cast<int>(code);
}

// Shortcut for the shared key and certificate material.
const Material& m() {
    return Material::get();
}

using PkcsProviderTest = SoftTokenProviderTest;

// A calendar date with the month counted from 1.
struct Date {
    int year;
    int month;
    int day;
};

struct InfoCase {
    const char* what;
    State state;
    std::optional<Date> validFrom;
    std::optional<Date> validTo;
};

// std::tm counts years from 1900 and months from 0: 2024-01-31 must give tm_year 124, tm_mon 0 and
// tm_mday 31, at hour 0. Both sides must agree on whether a date is present.
void expectDate(const std::optional<std::tm>& actual, const std::optional<Date>& expected) {
    // A failing ASSERT here returns from this helper only; the caller goes on to its next check.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!expected) return;
    EXPECT_EQ(actual->tm_year, expected->year - 1900);
    EXPECT_EQ(actual->tm_mon, expected->month - 1);
    EXPECT_EQ(actual->tm_mday, expected->day);
    EXPECT_EQ(actual->tm_hour, 0);
}

TEST_F(PkcsProviderTest, ObjectInfoTellsKeyStateAndDates) {
    // Certificates are listed in CKA_ID order, so listing index i is CKA_ID 0i.
    writeToken("token", "3A5F00C1",
               json::array({
                   certificateObject("01", m().rsaCertificate),
                   privateKeyObject("01", {{"CKA_EXTRACTABLE", true},
                                           {"CKA_START_DATE", "20240131"},
                                           {"CKA_END_DATE", "20341231"}}),
                   certificateObject("02", m().ecCertificate),
                   privateKeyObject("02", {{"CKA_EXTRACTABLE", false}, {"CKA_START_DATE", ""}}),
                   certificateObject("03", m().caCertificate),
                   json{{"CKA_CLASS", "CKO_DATA"}, {"CKA_ID", "03"}, {"CKA_VENDOR_OBJECT_ATTRIBUTE", 0}},
                   json{{"CKA_CLASS", "CKO_DATA"}, {"CKA_ID", "03"}, {"CKA_VENDOR_OBJECT_ATTRIBUTE", 7}},
                   certificateObject("04", m().caCertificate, {{"CKA_VENDOR_OBJECT_ATTRIBUTE", 0}}),
                   certificateObject("05", m().rsaCertificate),
                   privateKeyObject("05"),
               }));
    // Id 03 has no key but two data objects of its id, one with vendor mark 0 and one with 7. Id
    // 04's certificate has mark 0 and nothing else; id 05's key sets no CKA_EXTRACTABLE.
    start();
    const auto tid = addToken(0x3A5F00C1);
    // The user session is held for the whole test, so the private keys can be seen.
    const auto session = loginUser("3A5F00C1");

    const InfoCase cases[] = {
        {"extractable key with dates", State::Extractable, Date{2024, 1, 31}, Date{2034, 12, 31}},
        {"key that may not leave, empty start date", State::NotExtractable, std::nullopt, std::nullopt},
        {"no key, an object of the same id marked by the maker's CSP", State::MarvoCspObject, std::nullopt, std::nullopt},
        {"no key, vendor mark zero", State::NoPrivateKey, std::nullopt, std::nullopt},
        {"key silent about extractability", State::NotExtractable, std::nullopt, std::nullopt},
    };
    const auto objects = provider_->getObjects(tid, "");
    // Five certificates give five listed objects; private keys and data objects are not listed as
    // objects of their own.
    ASSERT_EQ(objects.size(), std::size(cases));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto info = provider_->getObjectInfoEx(tid, objects[i].id, "");
        EXPECT_EQ(info.state, cases[i].state);
        expectDate(info.validFrom, cases[i].validFrom);
        expectDate(info.validTo, cases[i].validTo);
    }
}

TEST_F(PkcsProviderTest, PrivateKeysAreSeenOnlyWhileTheUserIsLoggedIn) {
    writeToken("token", "3A5F00C2",
               json::array({certificateObject("01", m().rsaCertificate),
                            privateKeyObject("01", {{"CKA_EXTRACTABLE", true}})}));
    start();
    const auto tid = addToken(0x3A5F00C2);
    const auto objects = provider_->getObjects(tid, "");
    ASSERT_EQ(objects.size(), 1u);

    // Before login the key is not seen, so the certificate reads as NoPrivateKey; after login the
    // same id reads as Extractable.
    EXPECT_EQ(provider_->getObjectInfoEx(tid, objects[0].id, "").state, State::NoPrivateKey);
    const auto session = loginUser("3A5F00C2");
    EXPECT_EQ(provider_->getObjectInfoEx(tid, objects[0].id, "").state, State::Extractable);
}

TEST_F(PkcsProviderTest, ObjectInfoFailures) {
    writeToken("token", "3A5F00C3",
               json::array({certificateObject("01", m().rsaCertificate),
                            privateKeyObject("01", {{"CKA_START_DATE", "2024AB31"}})}));
    start();
    const auto tid = addToken(0x3A5F00C3);
    const auto session = loginUser("3A5F00C3");
    const auto objects = provider_->getObjects(tid, "");
    ASSERT_EQ(objects.size(), 1u);

    // An unknown object id on a present token gives ObjectNotFound, while an unknown token id
    // gives TokenNotPresent.
    EXPECT_EQ(statusOf([&] { provider_->getObjectInfoEx(tid, objects[0].id + 1000, ""); }),
              status(StatusCode::ObjectNotFound));
    EXPECT_EQ(statusOf([&] { provider_->getObjectInfoEx(tid + 1, objects[0].id, ""); }),
              status(StatusCode::TokenNotPresent));
    // A date part that is no number fails the call with the conversion's error.
    EXPECT_THROW(provider_->getObjectInfoEx(tid, objects[0].id, ""), std::invalid_argument);
}

TEST_F(PkcsProviderTest, LookupSkipsTokensWhoseSerialIsNotHexadecimal) {
    writeToken("a-odd", "NOT-HEX!", json::array({rsaPublicKeyObject("01")}));
    // Leading zeros still match 0x3A5F00C4, so the serial is read as a number rather than compared
    // as text.
    writeToken("b-good", "0000003A5F00C4", json::array({ecPublicKeyObject("01")}));
    writeToken("c-odd", "ZZ", json::array());
    start();
    const auto good = addToken(0x3A5F00C4);
    // An id for a serial that no written token has.
    const auto absent = addToken(0x3A5F00FF);

    const auto objects = provider_->getObjects(good, "");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].body, m().ecSpki);
    // Every slot is looked at for a serial no token has: the odd ones must
    // not turn that into a conversion failure.
    EXPECT_EQ(statusOf([&] { provider_->getObjects(absent, ""); }), status(StatusCode::TokenNotPresent));
    // An id that addToken never gave fails the same way.
    EXPECT_EQ(statusOf([&] { provider_->getObjects(absent + 1, ""); }), status(StatusCode::TokenNotPresent));
}

TEST_F(PkcsProviderTest, TokenRemovedAndInsertedAgainIsFoundBySerial) {
    const json objects = json::array({ecPublicKeyObject("01")});
    writeToken("token", "3A5F00C5", objects);
    start();
    const auto tid = addToken(0x3A5F00C5);
    ASSERT_EQ(provider_->getObjects(tid, "").size(), 1u);

    // Written again as removed; the next slot event reports the slot as holding no token.
    writeToken("token", "3A5F00C5", objects, false, 1);
    ASSERT_FALSE(pkcs11_->waitForSlotEvent()->getToken());
    EXPECT_EQ(statusOf([&] { provider_->getObjects(tid, ""); }), status(StatusCode::TokenNotPresent));

    // Inserted again: the same id finds the token by its serial once more.
    writeToken("token", "3A5F00C5", objects, true, 2);
    ASSERT_TRUE(pkcs11_->waitForSlotEvent()->getToken());
    const auto listed = provider_->getObjects(tid, "");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].body, m().ecSpki);
}

TEST_F(PkcsProviderTest, ReadsAsPkcs11Provider) {
    writeToken("token", "3A5F00C6", json::array());
    start();
    const auto tid = addToken(0x3A5F00C6);
    // Called through the ReadWriteProvider reference.
    const Backend::ReadWriteProvider& provider = *provider_;
    EXPECT_EQ(provider.getProviderType(), Backend::ProviderType::Pkcs11);
    // There is no CSP container information, and an empty token lists no objects.
    EXPECT_FALSE(provider_->getCspContainerInfo(0, 0).has_value());
    EXPECT_TRUE(provider_->getObjects(tid, "").empty());
}

}  // namespace
