// Standard functions: initialisation, slots and tokens, objects and
// templates, bad input, persistence and the fault hooks.
#include "softtoken_fixture.h"

#include <algorithm>
#include <cstring>

namespace zvst_test {
namespace {

using SofttokenModuleTest = SoftTokenTest;

class SofttokenUninitialisedTest : public SoftTokenTest {
protected:
    // googletest constructs the fixture before it calls SetUp, so setting the flag here takes
    // effect in time.
    SofttokenUninitialisedTest() { initializeInSetUp_ = false; }
};

TEST_F(SofttokenUninitialisedTest, CallsBeforeInitialiseAreRefused) {
    CK_ULONG count = 0;
    CK_SESSION_HANDLE session = 0;
    CK_SLOT_ID slot = 0;
    // Every call is refused with CKR_CRYPTOKI_NOT_INITIALIZED, C_Finalize included.
    EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(f_->C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &session), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(f_->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(f_->C_Finalize(nullptr), CKR_CRYPTOKI_NOT_INITIALIZED);
}

TEST_F(SofttokenUninitialisedTest, InitialiseChecksItsArguments) {
    CK_C_INITIALIZE_ARGS reserved{};
    // Any non-null pReserved is rejected; here it simply points at the struct itself.
    reserved.pReserved = &reserved;
    EXPECT_EQ(f_->C_Initialize(&reserved), CKR_ARGUMENTS_BAD);
    CK_C_INITIALIZE_ARGS partial{};
    // Only CreateMutex is set and the other mutex callbacks stay null. Supplying some callbacks
    // but not all is rejected.
    partial.CreateMutex = [](CK_VOID_PTR_PTR) -> CK_RV { return CKR_OK; };
    EXPECT_EQ(f_->C_Initialize(&partial), CKR_ARGUMENTS_BAD);
    // A null argument is accepted. A second initialisation then reports that the library is
    // already initialised.
    ASSERT_EQ(f_->C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(initialize(), CKR_CRYPTOKI_ALREADY_INITIALIZED);
}

TEST_F(SofttokenModuleTest, SlotListHasASizeQuery) {
    CK_ULONG count = 0;
    ASSERT_EQ(f_->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
    // The demo set has 6 slots holding a token.
    EXPECT_EQ(count, 6u);
    std::vector<CK_SLOT_ID> slots(count - 1);
    CK_ULONG small = slots.size();
    // With room for only 5 ids, the call fails and writes the needed count, 6, back into small.
    EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, slots.data(), &small), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(small, 6u);
    // A list buffer given without a count pointer is rejected as bad arguments.
    EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, slots.data(), nullptr), CKR_ARGUMENTS_BAD);

    ASSERT_EQ(tool("remove bt-key"), 0);
    ASSERT_EQ(f_->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
    // After the removal, 5 slots hold a token, while CK_FALSE still lists all 6 slots.
    EXPECT_EQ(count, 5u);
    ASSERT_EQ(f_->C_GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 6u);  // the reader stays, without a token
}

TEST_F(SofttokenModuleTest, TokenInfoCarriesTheTokensData) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    CK_TOKEN_INFO info{};
    ASSERT_EQ(f_->C_GetTokenInfo(slot, &info), CKR_OK);
    // The serial field is 16 bytes of space-padded text, and the demo serial uses the first 8.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.serialNumber), 16), "3A5F0001        ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.manufacturerID), 7), "Zorvana");
    EXPECT_EQ(info.hardwareVersion.major, 55);
    EXPECT_EQ(info.firmwareVersion.major, 24);
    EXPECT_EQ(info.firmwareVersion.minor, 1);
    EXPECT_EQ(info.ulTotalPublicMemory, 65536u);
    CK_SLOT_INFO slotInfo{};
    ASSERT_EQ(f_->C_GetSlotInfo(slot, &slotInfo), CKR_OK);
    EXPECT_TRUE(slotInfo.flags & CKF_TOKEN_PRESENT);
    // 9999 is not one of the listed slot ids.
    EXPECT_EQ(f_->C_GetTokenInfo(9999, &info), CKR_SLOT_ID_INVALID);
    EXPECT_EQ(f_->C_GetTokenInfo(slot, nullptr), CKR_ARGUMENTS_BAD);
}

TEST_F(SofttokenModuleTest, PrivateObjectsShowOnlyToTheUser) {
    const CK_SESSION_HANDLE session = open(slotOf("Flash Key"));
    CK_OBJECT_CLASS privateKey = CKO_PRIVATE_KEY;
    // Before any login, the key search comes back empty. The empty-template search then counts the
    // public objects as a baseline.
    EXPECT_TRUE(find(session, {attr(CKA_CLASS, privateKey)}).empty());
    const std::size_t publicCount = find(session, {}).size();
    ASSERT_EQ(login(session, CKU_SO, kAdminPin), CKR_OK);
    EXPECT_TRUE(find(session, {attr(CKA_CLASS, privateKey)}).empty());  // not even to the Admin
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    // Only after CKU_USER logs in does the single private key appear, and an empty template then
    // finds the baseline plus that key.
    EXPECT_EQ(find(session, {attr(CKA_CLASS, privateKey)}).size(), 1u);
    EXPECT_EQ(find(session, {}).size(), publicCount + 1);
}

TEST_F(SofttokenModuleTest, SensitiveValuesAreUnavailableWhileTheRestIsFilled) {
    const CK_SESSION_HANDLE session = open(slotOf("Flash Key"));
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    CK_OBJECT_CLASS privateKey = CKO_PRIVATE_KEY;
    const auto keys = find(session, {attr(CKA_CLASS, privateKey)});
    ASSERT_EQ(keys.size(), 1u);

    char label[64] = {};
    unsigned char exponent[512];
    CK_BBOOL sensitive = CK_FALSE;
    CK_ATTRIBUTE read[] = {{CKA_LABEL, label, sizeof label},
                           {CKA_PRIVATE_EXPONENT, exponent, sizeof exponent},
                           attr(CKA_SENSITIVE, sensitive),
                           {CKA_URL, nullptr, 0}};
    // The call fills what it can and returns a single code for the whole template. The label and
    // CKA_SENSITIVE are written. The exponent, and the attribute the key lacks, get
    // CK_UNAVAILABLE_INFORMATION, and the returned code is CKR_ATTRIBUTE_SENSITIVE.
    EXPECT_EQ(f_->C_GetAttributeValue(session, keys[0], read, 4), CKR_ATTRIBUTE_SENSITIVE);
    // ulValueLen now holds the label's real length, so only that many bytes are compared.
    EXPECT_EQ(std::string(label, read[0].ulValueLen), "Demo User RSA");
    EXPECT_EQ(read[1].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(sensitive, CK_TRUE);
    EXPECT_EQ(read[3].ulValueLen, CK_UNAVAILABLE_INFORMATION);  // the key has no such attribute

    // Two-call reading of a value, and a buffer that is too small.
    CK_ATTRIBUTE modulus = {CKA_MODULUS, nullptr, 0};
    // A null pValue asks for the length only. The length is 256 bytes, the size of a 2048-bit
    // modulus.
    ASSERT_EQ(f_->C_GetAttributeValue(session, keys[0], &modulus, 1), CKR_OK);
    EXPECT_EQ(modulus.ulValueLen, 256u);
    unsigned char tooSmall[8];
    modulus = {CKA_MODULUS, tooSmall, sizeof tooSmall};
    EXPECT_EQ(f_->C_GetAttributeValue(session, keys[0], &modulus, 1), CKR_BUFFER_TOO_SMALL);
    // When the buffer is too small, ulValueLen is set to CK_UNAVAILABLE_INFORMATION, not to the
    // needed size.
    EXPECT_EQ(modulus.ulValueLen, CK_UNAVAILABLE_INFORMATION);
}

TEST_F(SofttokenModuleTest, FindWorksInBatches) {
    const CK_SLOT_ID slot = slotOf("<no label>");
    const CK_SESSION_HANDLE session = open(slot);
    CK_OBJECT_CLASS dataClass = CKO_DATA;
    CK_BBOOL yes = CK_TRUE;
    const std::string app = "batch";
    std::vector<CK_OBJECT_HANDLE> created;
    for (int i = 0; i < 70; ++i) {
        CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, dataClass), attr(CKA_TOKEN, yes), attrBytes(CKA_APPLICATION, app)};
        CK_OBJECT_HANDLE object = 0;
        ASSERT_EQ(f_->C_CreateObject(session, tmpl, 3, &object), CKR_OK);
        created.push_back(object);
    }
    // Comparing with created also checks that handles arrive in creation order across the batch
    // boundaries: 32, 32 and then 6.
    EXPECT_EQ(find(session, {attrBytes(CKA_APPLICATION, app)}, 32), created);
    EXPECT_EQ(find(session, {attrBytes(CKA_APPLICATION, "other")}).size(), 0u);

    // No find is active here, yet the null count pointer gets CKR_ARGUMENTS_BAD. The argument
    // check therefore comes before the check for an active find.
    EXPECT_EQ(f_->C_FindObjects(session, created.data(), 1, nullptr), CKR_ARGUMENTS_BAD);
    CK_ULONG count = 0;
    EXPECT_EQ(f_->C_FindObjects(session, created.data(), 1, &count), CKR_OPERATION_NOT_INITIALIZED);
    EXPECT_EQ(f_->C_FindObjectsFinal(session), CKR_OPERATION_NOT_INITIALIZED);
    // After one successful init, a second C_FindObjectsInit reports that an operation is active.
    // The open find is left for TearDown's C_Finalize.
    ASSERT_EQ(f_->C_FindObjectsInit(session, nullptr, 0), CKR_OK);
    EXPECT_EQ(f_->C_FindObjectsInit(session, nullptr, 0), CKR_OPERATION_ACTIVE);
}

TEST_F(SofttokenModuleTest, TokenObjectsPersistAndSessionObjectsDieWithTheirSession) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    CK_SESSION_HANDLE session = open(slot);
    const CK_SESSION_HANDLE other = open(slot);
    CK_OBJECT_CLASS dataClass = CKO_DATA;
    CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
    const std::string kept = "kept", temporary = "temporary";
    CK_ATTRIBUTE onToken[] = {attr(CKA_CLASS, dataClass), attr(CKA_TOKEN, yes), attrBytes(CKA_LABEL, kept)};
    CK_ATTRIBUTE inSession[] = {attr(CKA_CLASS, dataClass), attr(CKA_TOKEN, no), attrBytes(CKA_LABEL, temporary)};
    CK_OBJECT_HANDLE object = 0;
    ASSERT_EQ(f_->C_CreateObject(session, onToken, 3, &object), CKR_OK);
    ASSERT_EQ(f_->C_CreateObject(session, inSession, 3, &object), CKR_OK);
    // A session object can be seen from another session until the session that created it is
    // closed.
    EXPECT_EQ(find(other, {attrBytes(CKA_LABEL, temporary)}).size(), 1u);
    ASSERT_EQ(f_->C_CloseSession(session), CKR_OK);
    EXPECT_EQ(find(other, {attrBytes(CKA_LABEL, temporary)}).size(), 0u);

    // Only the object created with CKA_TOKEN true must be found again after finalising and
    // initialising.
    ASSERT_EQ(f_->C_Finalize(nullptr), CKR_OK);
    ASSERT_EQ(initialize(), CKR_OK);
    session = open(slot);  // the slot id stays the same for the same token file
    EXPECT_EQ(find(session, {attrBytes(CKA_LABEL, kept)}).size(), 1u);
}

TEST_F(SofttokenModuleTest, TextValuesOfAnyBytesPersist) {
    // Bytes that are no UTF-8 text, and text that reads like the file's own
    // "hex:" form, come back as they were written.
    const CK_SLOT_ID slot = slotOf("Flash Key");
    CK_SESSION_HANDLE session = open(slot);
    CK_OBJECT_CLASS dataClass = CKO_DATA;
    CK_BBOOL yes = CK_TRUE;
    const std::vector<std::string> labels = {"\xff\xfe label", "hex:41", "plain"};
    for (const std::string& label : labels) {
        CK_ATTRIBUTE onToken[] = {attr(CKA_CLASS, dataClass), attr(CKA_TOKEN, yes), attrBytes(CKA_LABEL, label)};
        CK_OBJECT_HANDLE object = 0;
        EXPECT_EQ(f_->C_CreateObject(session, onToken, 3, &object), CKR_OK) << label;
    }
    ASSERT_EQ(f_->C_Finalize(nullptr), CKR_OK);
    ASSERT_EQ(initialize(), CKR_OK);
    session = open(slot);
    // Each label is searched on its own, and the failure message names it, so a label that came
    // back changed is reported individually.
    for (const std::string& label : labels) EXPECT_EQ(find(session, {attrBytes(CKA_LABEL, label)}).size(), 1u) << label;
}

TEST_F(SofttokenModuleTest, CreateChecksTemplatesAndRights) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const CK_SESSION_HANDLE session = open(slot);
    const CK_SESSION_HANDLE ro = open(slot, CKF_SERIAL_SESSION);
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE, keyClass = CKO_PRIVATE_KEY, hwClass = CKO_HW_FEATURE;
    CK_CERTIFICATE_TYPE x509 = CKC_X_509;
    CK_KEY_TYPE ec = CKK_EC;
    // two is a CK_BBOOL holding 2, which is neither CK_FALSE nor CK_TRUE.
    CK_BBOOL yes = CK_TRUE, two = 2;
    const std::string value = "0123", params = "\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07";
    CK_OBJECT_HANDLE object = 0;

    CK_ATTRIBUTE noClass[] = {attr(CKA_TOKEN, yes)};
    // With no CKA_CLASS, the template is incomplete.
    EXPECT_EQ(f_->C_CreateObject(session, noClass, 1, &object), CKR_TEMPLATE_INCOMPLETE);
    CK_ATTRIBUTE certWithoutSubject[] = {attr(CKA_CLASS, certClass), attr(CKA_CERTIFICATE_TYPE, x509),
                                         attrBytes(CKA_VALUE, value)};
    // A certificate template lacking CKA_SUBJECT is also incomplete.
    EXPECT_EQ(f_->C_CreateObject(session, certWithoutSubject, 3, &object), CKR_TEMPLATE_INCOMPLETE);
    CK_ATTRIBUTE hw[] = {attr(CKA_CLASS, hwClass)};
    // Hardware feature objects cannot be created from a template.
    EXPECT_EQ(f_->C_CreateObject(session, hw, 1, &object), CKR_ATTRIBUTE_VALUE_INVALID);
    CK_ATTRIBUTE badBool[] = {attr(CKA_CLASS, certClass), attr(CKA_TOKEN, two)};
    EXPECT_EQ(f_->C_CreateObject(session, badBool, 2, &object), CKR_ATTRIBUTE_VALUE_INVALID);
    CK_ATTRIBUTE twice[] = {attr(CKA_CLASS, certClass), attr(CKA_CLASS, certClass)};
    // The same attribute given twice is inconsistent, even when both values are equal.
    EXPECT_EQ(f_->C_CreateObject(session, twice, 2, &object), CKR_TEMPLATE_INCONSISTENT);

    CK_ATTRIBUTE key[] = {attr(CKA_CLASS, keyClass), attr(CKA_KEY_TYPE, ec), attr(CKA_TOKEN, yes),
                          attrBytes(CKA_EC_PARAMS, params), attrBytes(CKA_VALUE, value)};
    // The read-only session is refused first. The read-write session is then refused until
    // CKU_USER logs in, because the key is private by default.
    EXPECT_EQ(f_->C_CreateObject(ro, key, 5, &object), CKR_SESSION_READ_ONLY);
    EXPECT_EQ(f_->C_CreateObject(session, key, 5, &object), CKR_USER_NOT_LOGGED_IN);  // private by default
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    ASSERT_EQ(f_->C_CreateObject(session, key, 5, &object), CKR_OK);
    // Written keys are sensitive by default: the value never comes back.
    unsigned char read[16];
    CK_ATTRIBUTE readValue = {CKA_VALUE, read, sizeof read};
    EXPECT_EQ(f_->C_GetAttributeValue(session, object, &readValue, 1), CKR_ATTRIBUTE_SENSITIVE);
    CK_BBOOL unsensitive = CK_FALSE;
    CK_ATTRIBUTE loosen[] = {attr(CKA_SENSITIVE, unsensitive)};
    // CKA_SENSITIVE cannot be cleared once it is set.
    EXPECT_EQ(f_->C_SetAttributeValue(session, object, loosen, 1), CKR_ATTRIBUTE_READ_ONLY);
    // Destroying through the read-only session is refused. It then succeeds through the read-write
    // session, and the handle is invalid afterwards.
    EXPECT_EQ(f_->C_DestroyObject(ro, object), CKR_SESSION_READ_ONLY);
    EXPECT_EQ(f_->C_DestroyObject(session, object), CKR_OK);
    EXPECT_EQ(f_->C_DestroyObject(session, object), CKR_OBJECT_HANDLE_INVALID);
}

TEST_F(SofttokenModuleTest, CreatingBeyondTheTokenMemoryFails) {
    const CK_SESSION_HANDLE session = open(slotOf("<no label>"));  // 32 KiB
    CK_OBJECT_CLASS dataClass = CKO_DATA;
    CK_BBOOL yes = CK_TRUE;
    // 40000 bytes of value alone exceed 32 KiB, which is 32768 bytes, so creation fails with
    // CKR_DEVICE_MEMORY.
    const std::string big(40000, 'x');
    CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, dataClass), attr(CKA_TOKEN, yes), attrBytes(CKA_VALUE, big)};
    CK_OBJECT_HANDLE object = 0;
    EXPECT_EQ(f_->C_CreateObject(session, tmpl, 3, &object), CKR_DEVICE_MEMORY);
}

TEST_F(SofttokenModuleTest, BadArgumentsAreAnsweredNotCrashedOn) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const CK_SESSION_HANDLE session = open(slot);
    // Used as a session handle that belongs to no open session.
    const CK_SESSION_HANDLE bogus = 0xdead;
    CK_OBJECT_HANDLE object = 0;
    // The attribute claims 5 bytes but has a null pointer.
    CK_ATTRIBUTE nullValue = {CKA_LABEL, nullptr, 5};
    // Elements of a braced list are evaluated in order, so each call runs at that point in the
    // list. Its result is then matched against the entry at the same index of expected.
    const std::pair<const char*, CK_RV> cases[] = {
        {"GetInfo", f_->C_GetInfo(nullptr)},
        {"OpenSession null", f_->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, nullptr)},
        {"OpenSession parallel", f_->C_OpenSession(slot, 0, nullptr, nullptr, &object)},
        {"OpenSession slot", f_->C_OpenSession(9999, CKF_SERIAL_SESSION, nullptr, nullptr, &object)},
        {"CloseSession", f_->C_CloseSession(bogus)},
        {"Login session", f_->C_Login(bogus, CKU_USER, nullptr, 0)},
        {"Login pin", f_->C_Login(session, CKU_USER, nullptr, 4)},
        {"SessionInfo", f_->C_GetSessionInfo(session, nullptr)},
        {"Create template", f_->C_CreateObject(session, nullptr, 2, &object)},
        {"Create handle", f_->C_CreateObject(session, &nullValue, 1, nullptr)},
        {"Create value", f_->C_CreateObject(session, &nullValue, 1, &object)},
        {"GetAttribute", f_->C_GetAttributeValue(session, 0xbeef, nullptr, 0)},
        {"FindInit", f_->C_FindObjectsInit(session, nullptr, 3)},
        {"Random", f_->C_GenerateRandom(session, nullptr, 4)},
        {"Mechanisms", f_->C_GetMechanismList(slot, nullptr, nullptr)},
        {"Wait", f_->C_WaitForSlotEvent(CKF_DONT_BLOCK, nullptr, nullptr)},
        {"Finalize", f_->C_Finalize(&object)},
        {"Sign", f_->C_SignInit(session, nullptr, 0)},
        {"InitToken", f_->C_InitToken(slot, nullptr, 0, nullptr)},
    };
    // Some expectations show the order of checks: flags without CKF_SERIAL_SESSION give the
    // parallel-session code, and a bogus handle is reported before a null PIN. The Finalize entry
    // with a non-null argument is refused, so the library is still initialised for the last two
    // calls, which are not supported.
    const CK_RV expected[] = {CKR_ARGUMENTS_BAD,          CKR_ARGUMENTS_BAD,          CKR_SESSION_PARALLEL_NOT_SUPPORTED,
                              CKR_SLOT_ID_INVALID,        CKR_SESSION_HANDLE_INVALID, CKR_SESSION_HANDLE_INVALID,
                              CKR_ARGUMENTS_BAD,          CKR_ARGUMENTS_BAD,          CKR_ARGUMENTS_BAD,
                              CKR_ARGUMENTS_BAD,          CKR_ARGUMENTS_BAD,          CKR_OBJECT_HANDLE_INVALID,
                              CKR_ARGUMENTS_BAD,          CKR_ARGUMENTS_BAD,          CKR_ARGUMENTS_BAD,
                              CKR_ARGUMENTS_BAD,          CKR_ARGUMENTS_BAD,          CKR_FUNCTION_NOT_SUPPORTED,
                              CKR_FUNCTION_NOT_SUPPORTED};
    static_assert(std::size(cases) == std::size(expected));
    // Each failure is tagged with the name of its case.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].second, expected[i]) << cases[i].first;
}

TEST_F(SofttokenModuleTest, RandomBytesAndAnEmptyMechanismList) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const CK_SESSION_HANDLE session = open(slot);
    unsigned char a[32] = {}, b[32] = {};
    ASSERT_EQ(f_->C_GenerateRandom(session, a, sizeof a), CKR_OK);
    ASSERT_EQ(f_->C_GenerateRandom(session, b, sizeof b), CKR_OK);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    // count starts at 99, so the test can see the module write 0 instead of leaving the value
    // untouched.
    CK_ULONG count = 99;
    ASSERT_EQ(f_->C_GetMechanismList(slot, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(SofttokenModuleTest, TokenFileFaultsReachTheCaller) {
    // Per-token faults live in the token file: a non-hex serial, a
    // hardware feature twice, an attribute left out.
    nlohmann::json token = readTokenJson("flash-key");
    token["serial"] = "NOT-HEX!";
    auto& objects = token["objects"];
    // A copy of objects[1] is appended. The entry left at index 1 then loses its uid, and object 0
    // loses an attribute.
    objects.push_back(objects[1]);
    objects[1].erase("uid");
    objects[0]["attributes"].erase("CKA_VENDOR_CURRENT_INTERFACE");
    writeTokenJson("flash-key", token);

    const CK_SLOT_ID slot = slotOf("Flash Key");
    CK_TOKEN_INFO info{};
    ASSERT_EQ(f_->C_GetTokenInfo(slot, &info), CKR_OK);
    // A token file with these faults still loads: the serial appears as written, both copies are
    // found, and the removed attribute reads as CKR_ATTRIBUTE_TYPE_INVALID.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.serialNumber), 8), "NOT-HEX!");
    const CK_SESSION_HANDLE session = open(slot);
    CK_OBJECT_CLASS hw = CKO_HW_FEATURE;
    CK_HW_FEATURE_TYPE policy = v::CKH_VENDOR_PIN_POLICY, tokenInfo = v::CKH_VENDOR_TOKEN_INFO;
    EXPECT_EQ(find(session, {attr(CKA_CLASS, hw), attr(CKA_HW_FEATURE_TYPE, policy)}).size(), 2u);
    const auto infoObject = find(session, {attr(CKA_CLASS, hw), attr(CKA_HW_FEATURE_TYPE, tokenInfo)});
    ASSERT_EQ(infoObject.size(), 1u);
    CK_ULONG current = 0;
    CK_ATTRIBUTE read[] = {attr(v::CKA_VENDOR_CURRENT_INTERFACE, current)};
    EXPECT_EQ(f_->C_GetAttributeValue(session, infoObject[0], read, 1), CKR_ATTRIBUTE_TYPE_INVALID);
}

TEST_F(SofttokenModuleTest, NumbersOutsideTheirFieldMakeTheFileMalformed) {
    // Each a copy of a demo token with one number that does not fit its
    // field, as a hand-edited or damaged file may hold.
    const nlohmann::json base = readTokenJson("flash-key");
    const auto variant = [&](const std::string& label, const nlohmann::json::json_pointer& where,
                             const nlohmann::json& value) {
        // Each variant gets its own label and serial "0". token[where] replaces the value at the
        // JSON pointer.
        nlohmann::json token = base;
        token["label"] = label;
        token["serial"] = "0";
        token[where] = value;
        return token;
    };
    // Cases: floats far past any integer range, 300 in a byte, 1.5 where a whole number is needed,
    // negative numbers, and 256 in a boolean.
    const std::vector<nlohmann::json> malformed = {
        variant("Version", "/firmwareVersion/1"_json_pointer, 2.2e110),
        variant("Version byte", "/hardwareVersion/0"_json_pointer, 300),
        variant("Retries", "/userPin/retriesMax"_json_pointer, 1e300),
        variant("Memory", "/totalMemory"_json_pointer, 1.5),
        variant("Insertion", "/insertion"_json_pointer, -1),
        variant("Class", "/objects/0/attributes/CKA_CLASS"_json_pointer, -4),
        variant("Flag", "/objects/0/attributes/CKA_TOKEN"_json_pointer, 256),
    };
    // The files are named malformed-0 through malformed-6.
    for (std::size_t i = 0; i < malformed.size(); ++i) writeTokenJson("malformed-" + std::to_string(i), malformed[i]);
    // This copy goes through the same helper, so a malformed label that is missing cannot be
    // blamed on the helper itself.
    writeTokenJson("well-formed", variant("Well formed", "/totalMemory"_json_pointer, 65536));

    CK_ULONG count = 0;
    ASSERT_EQ(f_->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
    std::vector<CK_SLOT_ID> slots(count);
    ASSERT_EQ(f_->C_GetSlotList(CK_TRUE, slots.data(), &count), CKR_OK);
    std::vector<std::string> labels;
    for (const CK_SLOT_ID slot : slots) {
        CK_TOKEN_INFO info{};
        // C_GetTokenInfo must succeed for every listed slot, so a malformed file has to be left
        // out of the list rather than listed as a broken token.
        ASSERT_EQ(f_->C_GetTokenInfo(slot, &info), CKR_OK);
        std::string label(reinterpret_cast<const char*>(info.label), sizeof info.label);
        labels.push_back(label.erase(label.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Well formed"), 1);
    for (const nlohmann::json& token : malformed)
        EXPECT_EQ(std::count(labels.begin(), labels.end(), token["label"]), 0) << token["label"];
}

TEST_F(SofttokenModuleTest, HooksFailTheNthCallOnly) {
    // The 2 targets the second C_GetSlotList after the hook is set. The later count of 3 shows
    // that the failed call was counted too.
    hooks_.failCall("C_GetSlotList", 2, CKR_BUFFER_TOO_SMALL);
    CK_ULONG count = 0;
    EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
    std::vector<CK_SLOT_ID> slots(count);
    EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, slots.data(), &count), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, slots.data(), &count), CKR_OK);
    EXPECT_EQ(hooks_.callCount("C_GetSlotList"), 3u);

    // The 0 fails every SlotOption call until reset.
    hooks_.failCall("SlotOption", 0, CKR_PIN_INCORRECT);
    CK_ULONG one = 1;
    const auto slotOption = entry<v::SlotOptionFn>(v::ExtendedOffset::SlotOption);
    EXPECT_EQ(slotOption(slots[0], 7, &one), CKR_PIN_INCORRECT);
    EXPECT_EQ(slotOption(slots[0], 7, &one), CKR_PIN_INCORRECT);
    hooks_.reset();
    // Only the absence of the injected code is checked; the call's real result is not.
    EXPECT_NE(slotOption(slots[0], 7, &one), CKR_PIN_INCORRECT);
}

TEST(SofttokenVariant, NoExtendedVariantLacksTheExtendedEntryPoint) {
    // A different library file is loaded, and the test checks which symbols it exports.
    void* handle = ::dlopen("libzvpkcs11vpx-noext.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_NE(::dlsym(handle, v::kGetFunctionListSymbol), nullptr);
    EXPECT_EQ(::dlsym(handle, v::kGetFunctionListExtendedSymbol), nullptr);
    // Nothing but the entry points and the hooks is exported.
    EXPECT_EQ(::dlsym(handle, "_ZN4zvst6moduleEv"), nullptr);
    ::dlclose(handle);
}

}  // namespace
}  // namespace zvst_test
