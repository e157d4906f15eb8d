// Tokens, sessions and objects against the stand-in's demo tokens: the
// standard and the maker's calls, and the failures the wrapper turns into
// state (a token gone, an unanswered PIN-policy question).
#include "standin_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>

namespace p11 = zorvana::pkcs11;
namespace ti = zorvana::pkcs11::vendor::token_info;
using p11::AttributeType;
using namespace zorvana::pkcs11::testing;

namespace {

// Copies the first two bytes of the state into a 16-bit word, so states can be compared as plain
// numbers.
std::uint16_t asWord(p11::PinPolicyState state) {
    std::uint16_t word = 0;
    std::memcpy(&word, &state, sizeof word);
    return word;
}

// The token label is a fixed 32-byte field padded with spaces, so trailing spaces are cut. If the
// field is all spaces, find_last_not_of returns npos, npos + 1 wraps to 0, and the label comes
// back empty.
std::string labelOf(const CK_TOKEN_INFO& info) {
    std::string label(reinterpret_cast<const char*>(info.label), sizeof info.label);
    label.erase(label.find_last_not_of(' ') + 1);
    return label;
}

}  // namespace

// The module is loaded by its file name only after the base SetUp has named the state folder. It
// is held in an optional so it can be destroyed at a chosen point.
class Pkcs11TokenOnStandIn : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        module_.emplace(p11::vendor::kModuleFileName);
    }
    void TearDown() override {
        // The wrapper's module is released before the base TearDown finalises the fixture's
        // reference and deletes the state folder.
        module_.reset();
        StandInTest::TearDown();
    }

    // The token with this serial in the loaded module, or nullptr after a recorded failure.
    std::shared_ptr<p11::Token> token(const char* serial) { return tokenWithSerial(*module_, serial); }

    std::optional<p11::Pkcs11> module_;
};

using Pkcs11Token = Pkcs11TokenOnStandIn;
using Pkcs11Session = Pkcs11TokenOnStandIn;
using Pkcs11Object = Pkcs11TokenOnStandIn;

TEST_F(Pkcs11Token, StandardAndExtendedInformation) {
    const auto flashKey = token(kFlashKey);
    EXPECT_EQ(labelOf(flashKey->getTokenInfo()), "Flash Key");

    const p11::vendor::TokenInfoExtended info = flashKey->getTokenInfoExtended();
    // The size field must report the record size the wrapper knows.
    EXPECT_EQ(info.at(ti::kSizeField), ti::kSize);
    EXPECT_EQ(info.at(ti::kUserRetriesMax), 10u);
    EXPECT_EQ(info.at(ti::kUserRetriesLeft), 10u);
    EXPECT_EQ(info.at(ti::kMinUserPinLength), 6u);
    EXPECT_NE(info.at(ti::kFlags) & ti::kFlagHasFlash, 0u);
    EXPECT_GT(info.at(ti::kTotalMemory), info.at(ti::kFreeMemory));

    // The blocked User PIN shows as zero retries left.
    EXPECT_EQ(token(kBluetoothKey)->getTokenInfoExtended().at(ti::kUserRetriesLeft), 0u);
    EXPECT_EQ(token(kClassicKey)->getTokenInfoExtended().at(ti::kVendorClass), 2u);
}

TEST_F(Pkcs11Token, PinPolicyStateOfEachKindOfToken) {
    EXPECT_EQ(asWord(token(kNfcCard)->getPinPolicyState(1)), 0x101);   // change pending
    EXPECT_EQ(asWord(token(kTouchKey)->getPinPolicyState(1)), 0x100);  // supported, nothing pending
    EXPECT_EQ(asWord(token(kClassicKey)->getPinPolicyState(1)), 0);    // not supported

    // Any other answer is reported as one fixed code, never as the module's.
    failCall("SlotOption", 1, CKR_PIN_INCORRECT);
    // The hooks were loaded by failCall just above, so call number 1 is the touch-key query made
    // here. The three queries before it were not counted.
    try {
        token(kTouchKey)->getPinPolicyState(1);
        ADD_FAILURE();
    } catch (const p11::UserTypeInvalidException& e) {
        EXPECT_EQ(e.code(), CKR_USER_TYPE_INVALID);
    }
}

TEST_F(Pkcs11Token, RemovedTokenBecomesInvalidWhenASessionIsRefused) {
    const auto flashKey = token(kFlashKey);
    // The first C_OpenSession after the hooks load is refused with CKR_SESSION_COUNT.
    failCall("C_OpenSession", 1, CKR_SESSION_COUNT);
    EXPECT_THROW(flashKey->openSession(CKF_RW_SESSION), p11::SessionCountException);
    EXPECT_TRUE(flashKey->isValid());

    // The tool removes the token, so the module now answers that the token is not present.
    tool("remove flash-key");
    EXPECT_THROW(flashKey->openSession(CKF_RW_SESSION), p11::TokenNotPresentException);
    EXPECT_FALSE(flashKey->isValid());
    // Known to be gone now: the module is not asked again.
    const unsigned long opens = callCount("C_OpenSession");
    // Putting the token back does not revive this Token object. Both calls below fail in the
    // wrapper, and the open count does not change.
    tool("insert flash-key");
    EXPECT_THROW(flashKey->openSession(CKF_RW_SESSION), p11::TokenNotPresentException);
    EXPECT_THROW(flashKey->getSerialNumber(), p11::TokenNotPresentException);
    EXPECT_EQ(callCount("C_OpenSession"), opens);
}

TEST_F(Pkcs11Token, FormatSetsNewPinsAndLabelAndEmptiesTheToken) {
    const auto touchKey = token(kTouchKey);
    const std::string adminPin = "11223344", userPin = "55667788", label = "Formatted";
    // The record carries its PIN and label strings as 64-bit pointers plus lengths, so those
    // strings must outlive initTokenExtended.
    p11::vendor::InitRecord record{};
    // The size field is set to the record size defined by the wrapper.
    record.size = p11::vendor::init_record::kSize;
    record.adminPin = reinterpret_cast<std::uint64_t>(adminPin.data());
    record.adminPinLength = adminPin.size();
    record.userPin = reinterpret_cast<std::uint64_t>(userPin.data());
    record.userPinLength = userPin.size();
    record.userPinChanger = p11::vendor::init_record::kChangerBoth;
    record.minAdminPinLength = 6;
    record.minUserPinLength = 6;
    record.maxAdminRetries = 10;
    record.maxUserRetries = 10;
    record.label = reinterpret_cast<std::uint64_t>(label.data());
    record.labelLength = label.size();

    // Formatting requires the current admin PIN, so a wrong one is refused and the token is left
    // as it was.
    EXPECT_THROW(touchKey->initTokenExtended("00000000", &record), p11::PinIncorrectException);
    touchKey->initTokenExtended(kAdminPin, &record);

    p11::Session session = touchKey->openSession(CKF_RW_SESSION);
    // After formatting, the old admin PIN no longer works, and the new PINs and label are in
    // force.
    EXPECT_THROW(session.login(kAdminPin, p11::UserType::So), p11::PinIncorrectException);
    session.login(adminPin, p11::UserType::So);
    EXPECT_EQ(session.getTokenLabel(), label);
    const p11::Attributes keys(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::PrivateKey));
    // The formatted token holds no private keys, whether seen as SO or as user.
    EXPECT_TRUE(session.findObjects(keys).empty());
    session.logout();
    session.login(userPin, p11::UserType::User);
    EXPECT_TRUE(session.findObjects(keys).empty());
}

TEST_F(Pkcs11Session, LoginStateAndPinChanges) {
    p11::Session session = token(kFlashKey)->openSession(CKF_RW_SESSION);
    CK_SESSION_INFO info{};
    session.getSessionInfo(info);
    EXPECT_EQ(info.flags & (CKF_RW_SESSION | CKF_SERIAL_SESSION), CKF_RW_SESSION | CKF_SERIAL_SESSION);
    EXPECT_EQ(session.getState(), CKS_RW_PUBLIC_SESSION);

    session.login(kUserPin, p11::UserType::User);
    EXPECT_EQ(session.getState(), CKS_RW_USER_FUNCTIONS);
    session.setPin("24681357");  // the old PIN is not asked for
    session.logout();
    EXPECT_EQ(session.getState(), CKS_RW_PUBLIC_SESSION);
    // The old User PIN is refused after the change.
    EXPECT_THROW(session.login(kUserPin, p11::UserType::User), p11::PinIncorrectException);
    session.login("24681357", p11::UserType::User);
    session.logout();

    // The SO sets a new User PIN with initPin, and the user then logs in with it.
    session.login(kAdminPin, p11::UserType::So);
    EXPECT_EQ(session.getState(), CKS_RW_SO_FUNCTIONS);
    session.initPin("13572468");
    session.logout();
    session.login("13572468", p11::UserType::User);
}

TEST_F(Pkcs11Session, UnblockAndForcedPinChange) {
    p11::Session blocked = token(kBluetoothKey)->openSession(CKF_RW_SESSION);
    EXPECT_THROW(blocked.login(kUserPin, p11::UserType::User), p11::PinLockedException);
    // Unblocking requires an SO login, so with no login the call fails as not logged in.
    EXPECT_THROW(blocked.unblockUserPin(), p11::UserNotLoggedInException);
    blocked.login(kAdminPin, p11::UserType::So);
    blocked.unblockUserPin();
    blocked.logout();
    // After the unblock, the User PIN works again with its demo value.
    blocked.login(kUserPin, p11::UserType::User);

    const auto touchKey = token(kTouchKey);
    p11::Session session = touchKey->openSession(CKF_RW_SESSION);
    session.login(kAdminPin, p11::UserType::So);
    // Forcing a User PIN change makes the touch-key report the same state as the nfc-card's
    // pending change.
    session.forceUserPinChange(1);
    EXPECT_EQ(asWord(touchKey->getPinPolicyState(1)), 0x101);
}

TEST_F(Pkcs11Session, LabelIsWrittenAndReadUnchanged) {
    const auto namedKey = token(kNamedKey);
    p11::Session session = namedKey->openSession(CKF_RW_SESSION);
    EXPECT_EQ(session.getTokenLabel(), "Named Key");
    session.login(kUserPin, p11::UserType::User);
    // Leading and trailing spaces, a single character, and 40 characters (more than the 32-byte
    // standard label field) must all round-trip through the maker's label calls without trimming
    // or cutting.
    for (const std::string& label : {std::string("  padded label  "), std::string("x"), std::string(40, 'L')}) {
        session.setTokenLabel(label);
        EXPECT_EQ(session.getTokenLabel(), label);
    }
}

TEST_F(Pkcs11Session, SessionClosesOnceAndQuietlyAfterRemoval) {
    const auto flashKey = token(kFlashKey);
    // The hooks are loaded before the session opens, so its close is counted from zero.
    watchModule();
    {
        p11::Session first = flashKey->openSession(CKF_RW_SESSION);
        // Moving leaves the source with handle 0. Only `moved` closes the session, which makes
        // exactly one C_CloseSession.
        p11::Session moved(std::move(first));
        EXPECT_EQ(first.getHandle(), 0u);
        EXPECT_NO_THROW(moved.getState());
    }
    EXPECT_EQ(callCount("C_CloseSession"), 1u);

    // Stderr is captured to check that closing a session whose token is gone prints nothing.
    testing::internal::CaptureStderr();
    {
        p11::Session orphan = flashKey->openSession(CKF_RW_SESSION);
        tool("remove flash-key");
        // Once the token is removed, session calls fail with the general exception.
        EXPECT_THROW(orphan.getState(), p11::Pkcs11Exception);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Pkcs11Object, CertificatesAndKeysReadAsTypedAttributes) {
    p11::Session session = token(kFlashKey)->openSession(CKF_RW_SESSION);
    session.login(kUserPin, p11::UserType::User);

    const auto certificates =
        session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::Certificate)));
    // The flash-key holds two certificates. Their labels are compared as a set because search
    // order is not assumed.
    ASSERT_EQ(certificates.size(), 2u);
    std::set<std::string> labels;
    for (const p11::Object& certificate : certificates) {
        const p11::Attributes read = certificate.getAttributes(
            {AttributeType::Label, AttributeType::Value, AttributeType::CertificateType, AttributeType::Id,
             AttributeType::Token, AttributeType::Private});
        labels.insert(read.get<AttributeType::Label>()->value());
        EXPECT_EQ(read.get<AttributeType::CertificateType>()->value(), p11::CertificateType::X509);
        EXPECT_EQ(read.get<AttributeType::Value>()->value().at(0), 0x30);  // DER sequence
        EXPECT_TRUE(read.get<AttributeType::Token>()->value());
        EXPECT_FALSE(read.get<AttributeType::Private>()->value());
    }
    EXPECT_EQ(labels, (std::set<std::string>{"Demo User RSA", "Zorvana Demo CA"}));

    const auto keys =
        session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::PrivateKey),
                                            p11::AttributeOf<AttributeType::KeyType>(p11::KeyType::Rsa)));
    ASSERT_EQ(keys.size(), 1u);
    // The key's secret parts are left out of the result, and the readable attributes come back
    // typed.
    const p11::Attributes key = keys[0].getAttributes({AttributeType::PrivateExponent, AttributeType::Prime1,
                                                       AttributeType::Modulus, AttributeType::Sensitive,
                                                       AttributeType::Id, AttributeType::VendorObjectAttribute});
    EXPECT_EQ(key.get(AttributeType::PrivateExponent), nullptr);
    EXPECT_EQ(key.get(AttributeType::Prime1), nullptr);
    // A 256-byte modulus is a 2048-bit key.
    EXPECT_EQ(key.get<AttributeType::Modulus>()->value().size(), 256u);
    EXPECT_TRUE(key.get<AttributeType::Sensitive>()->value());
    EXPECT_EQ(key.get<AttributeType::Id>()->value(), (std::vector<CK_BYTE>{0x01}));

    keys[0].setAttributes(p11::Attributes(p11::AttributeOf<AttributeType::Label>("renamed")));
    EXPECT_EQ(keys[0].getAttributes({AttributeType::Label}).get<AttributeType::Label>()->value(), "renamed");

    // Private objects are out of sight once logged out.
    session.logout();
    // Private objects still exist after logout but are no longer found.
    EXPECT_TRUE(session.findObjects(p11::Attributes(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::PrivateKey))).empty());
}

TEST_F(Pkcs11Object, HardwareFeatureObjectsCarryTheMakersAttributes) {
    p11::Session session = token(kTouchKey)->openSession(CKF_RW_SESSION);
    // Finds the single hardware-feature object of the given type. at(0) throws std::out_of_range
    // if none is found.
    const auto feature = [&](p11::HwFeatureType type) {
        const auto found = session.findObjects(
            p11::Attributes(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::HwFeature),
                            p11::AttributeOf<AttributeType::HwFeatureType>(type)));
        EXPECT_EQ(found.size(), 1u);
        return found.at(0);
    };

    const p11::Attributes policy = feature(p11::HwFeatureType::VendorPinPolicyFeature)
                                       .getAttributes({AttributeType::VendorPinMinLength,
                                                       AttributeType::VendorPinHistoryDepth,
                                                       AttributeType::VendorPinAllowDefault,
                                                       AttributeType::VendorPinRequireDigit,
                                                       AttributeType::VendorPinForbidRepeated,
                                                       AttributeType::Modifiable});
    // These are the touch-key's demo policy values, read through the maker's attributes.
    EXPECT_EQ(policy.get<AttributeType::VendorPinMinLength>()->value(), 8);
    EXPECT_EQ(policy.get<AttributeType::VendorPinHistoryDepth>()->value(), 3);
    EXPECT_FALSE(policy.get<AttributeType::VendorPinAllowDefault>()->value());
    EXPECT_TRUE(policy.get<AttributeType::VendorPinRequireDigit>()->value());
    EXPECT_TRUE(policy.get<AttributeType::VendorPinForbidRepeated>()->value());

    const p11::Attributes touch = feature(p11::HwFeatureType::VendorTouchFeature)
                                      .getAttributes({AttributeType::VendorTouchSetting1,
                                                      AttributeType::VendorTouchSetting2,
                                                      AttributeType::VendorTouchSetting3});
    EXPECT_EQ(touch.get<AttributeType::VendorTouchSetting1>()->value(), 1u);
    EXPECT_EQ(touch.get<AttributeType::VendorTouchSetting2>()->value(), 15u);
    EXPECT_EQ(touch.get<AttributeType::VendorTouchSetting3>()->value(), 30u);

    p11::Session named = token(kNamedKey)->openSession(CKF_RW_SESSION);
    // The search template has only the feature type and no class, and still finds exactly one
    // object.
    const auto info = named.findObjects(p11::Attributes(
        p11::AttributeOf<AttributeType::HwFeatureType>(p11::HwFeatureType::VendorTokenInfoFeature)));
    ASSERT_EQ(info.size(), 1u);
    const p11::Attributes model = info[0].getAttributes({AttributeType::VendorTokenInfoString,
                                                         AttributeType::VendorSupportedInterfaces,
                                                         AttributeType::VendorCurrentInterface});
    EXPECT_EQ(model.get<AttributeType::VendorTokenInfoString>()->value(), "Zorvana Key 3 NFC");
    const auto interfaces = model.get<AttributeType::VendorSupportedInterfaces>()->value();
    // The supported-interfaces value is a set tested per interface: USB and NFC are in it, and
    // Bluetooth is not.
    EXPECT_TRUE(interfaces.test(p11::VendorCurrentTokenInterface::Usb));
    EXPECT_TRUE(interfaces.test(p11::VendorCurrentTokenInterface::Nfc));
    EXPECT_FALSE(interfaces.test(p11::VendorCurrentTokenInterface::Bluetooth));
    EXPECT_EQ(model.get<AttributeType::VendorCurrentInterface>()->value(), p11::VendorCurrentTokenInterface::Usb);
}

TEST_F(Pkcs11Object, CreatedObjectsAreFoundInBatchesAndDestroyed) {
    p11::Session session = token(kFlashKey)->openSession(CKF_RW_SESSION);
    session.login(kUserPin, p11::UserType::User);
    const std::string label = "batch";
    CK_OBJECT_CLASS dataClass = CKO_DATA;
    CK_BBOOL no = CK_FALSE;
    CK_ATTRIBUTE data[] = {{CKA_CLASS, &dataClass, sizeof dataClass},
                           {CKA_TOKEN, &no, 1},
                           {CKA_LABEL, const_cast<char*>(label.data()), label.size()}};
    std::vector<CK_OBJECT_HANDLE> created(70);
    // Seventy session data objects with the same label are created through the raw table.
    for (CK_OBJECT_HANDLE& handle : created) session.getFunctions().C_CreateObject(session.getHandle(), data, 3, &handle);

    const p11::Attributes byLabel{p11::AttributeOf<AttributeType::Label>(label)};
    // The hooks are loaded after the objects are created, so only the search below is counted.
    watchModule();
    // The wrapper fetches up to 32 handles per C_FindObjects call and stops at an empty batch.
    // Seventy objects make 32 + 32 + 6, then a call returning none, for four calls and one Final.
    const std::vector<p11::Object> found = session.findObjects(byLabel);
    EXPECT_EQ(callCount("C_FindObjects"), 4u);  // 32, 32, 6, then an empty batch
    EXPECT_EQ(callCount("C_FindObjectsFinal"), 1u);
    ASSERT_EQ(found.size(), created.size());
    // On this module, the objects come back in the order they were created.
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].getHandle(), created[i]);

    for (const p11::Object& object : found) session.destroyObject(object.getHandle());
    EXPECT_TRUE(session.findObjects(byLabel).empty());
    EXPECT_THROW(session.destroyObject(created[0]), p11::ObjectHandleInvalidException);
}

TEST_F(Pkcs11Object, FailedSearchesAndReadsLeaveTheSessionUsable) {
    p11::Session session = token(kFlashKey)->openSession(CKF_RW_SESSION);
    const p11::Attributes certificates(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::Certificate));

    // The first C_FindObjects fails. The wrapper still ends the search, which is why one
    // C_FindObjectsFinal is counted.
    failCall("C_FindObjects", 1, CKR_DEVICE_ERROR);
    EXPECT_THROW(session.findObjects(certificates), p11::DeviceErrorException);
    EXPECT_EQ(callCount("C_FindObjectsFinal"), 1u);
    // The second C_FindObjectsInit since the hooks loaded is the one in the next search. When Init
    // fails there is no search to end, so Final stays at 1.
    failCall("C_FindObjectsInit", 2, CKR_OPERATION_ACTIVE);
    EXPECT_THROW(session.findObjects(certificates), p11::OperationActiveException);
    EXPECT_EQ(callCount("C_FindObjectsFinal"), 1u);

    // After both failures the same session searches normally.
    const std::vector<p11::Object> found = session.findObjects(certificates);
    ASSERT_EQ(found.size(), 2u);
    failCall("C_GetAttributeValue", 1, CKR_OBJECT_HANDLE_INVALID);
    // The injected failure on reading attributes surfaces as ObjectHandleInvalidException.
    EXPECT_THROW(found[0].getAttributes({AttributeType::Label}), p11::ObjectHandleInvalidException);
    // An empty request gives an empty result.
    EXPECT_EQ(found[0].getAttributes({}).size(), 0u);
    EXPECT_EQ(callCount("C_GetAttributeValue"), 2u);  // the empty request still asks once
}
