// Loading a token's information through the stand-in: where every field
// comes from, and each case of the hardware-feature objects.
#include "tests/backend/log_capture.h"
#include "tests/backend/token/model_rows.h"
#include "tests/backend/token/token_fixture.h"

#include <optional>
#include <stdexcept>
#include <variant>

namespace token_test {
namespace {

using Backend::StatusCode;
using Backend::Types::PinPoliciesInfo;
using Backend::Types::TouchSettings;

using BackendTokenLoading = StandInTokenTest;

// Each model row from modelRows sets versions, vendor class, flash, flag9 and the supported
// interfaces. Network rows also set the class flag and a class value of 1 on the info object and
// expect token class 3.
TEST_F(BackendTokenLoading, EveryModelRowThroughTheModule) {
    const auto& rows = modelRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ModelRow& row = rows[i];
        json token = baseToken(serialFor(i));
        token["hardwareVersion"] = {row.hw, 0};
        token["firmwareVersion"] = {row.fw, row.minor};
        token["vendorClass"] = row.vendorClass;
        token["hasFlash"] = row.flash;
        token["flag9"] = row.flag9;
        json info = tokenInfoObject(row.interfaces);
        if (row.network) {
            info["attributes"]["CKA_VENDOR_CLASS_FLAG"] = true;
            info["attributes"]["CKA_VENDOR_CLASS_VALUE"] = 1;
        }
        // Replaces objects[0], baseToken's token info object, and keeps the policy object at index
        // 1.
        token["objects"][0] = info;
        writeToken(row.name, token);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // getInfo is read straight after construction, with no reload, so construction itself
        // loads the information.
        const Backend::Types::Token info = makeToken(serialFor(i))->getInfo();
        EXPECT_EQ(info.model, Backend::Types::Token::Model(rows[i].modelId)) << rows[i].name;
        if (rows[i].network) {
            EXPECT_EQ(info.tokenClass, 3) << rows[i].name;
        }
    }
}

TEST_F(BackendTokenLoading, FieldsComeFromTokenInfoExtendedRecordAndObjects) {
    json token = baseToken("1A2B3C4D5E6F");
    token["label"] = "Office key";
    token["manufacturer"] = "Zorvana Labs";
    // The double space is kept exactly, so the reader name must come through unchanged.
    token["reader"] = "Reader  A";
    token["hardwareVersion"] = {0x41, 0x02};
    token["firmwareVersion"] = {0x1E, 0x07};
    token["hasFlash"] = true;
    token["totalMemory"] = 100000;
    token["userPinChanger"] = 1;  // module coding: the Admin
    token["userPin"] = pinJson(kDefaultUserPin, kDefaultUserPin, 9, 7);
    token["userPin"]["retriesLeft"] = 4;
    token["adminPin"] = pinJson(kAdminPin, kDefaultAdminPin, 8, 9);
    token["adminPin"]["retriesLeft"] = 6;
    // The test expects a supported mask of 0xA9 to read as interface codes 0, 3, 4 and 5, and a
    // current mask of 0x8 to read as code 3.
    token["objects"][0] = tokenInfoObject(0xA9, 0x8);
    token["objects"].push_back({{"attributes", {{"CKA_CLASS", "CKO_DATA"}, {"CKA_TOKEN", true},
                                                {"CKA_VALUE", "00112233445566778899"}}}});
    writeToken("token", token);

    const Backend::Types::Token info = makeToken("1A2B3C4D5E6F")->getInfo();
    EXPECT_EQ(info.tokenClass, 1);  // vendor class 1, firmware 30
    EXPECT_EQ(info.model, Backend::Types::Token::Model(0));  // ISO and USB
    EXPECT_EQ(info.readerName, "Reader  A");
    EXPECT_EQ(info.manufacturer, "Zorvana Labs");
    EXPECT_EQ(info.label, "Office key");
    EXPECT_EQ(info.serialNumber, 0x1A2B3C4D5E6Fu);
    // The version packs the hardware major and minor and the firmware major and minor into one
    // byte each: 0x41, 0x02, 0x1E and 0x07 give 0x41021E07.
    EXPECT_EQ(info.version, 0x41021E07u);
    const vendor::TokenInfoExtended record = extendedRecord("1A2B3C4D5E6F");
    EXPECT_EQ(info.totalMemory, 100000u);
    EXPECT_GT(info.usedMemory, 0u);
    // Used memory is the total minus the free memory in the extended record. The data object makes
    // it nonzero.
    EXPECT_EQ(info.usedMemory, 100000u - record.at(vendor::token_info::kFreeMemory));
    // Module coding 1 turns into 2, the same swap that the next test's table checks.
    EXPECT_EQ(info.userPinChanger, 2u);
    EXPECT_EQ(info.userRetriesLeft, 4u);
    EXPECT_EQ(info.userRetriesMax, 9u);
    // The User PIN's current value equals its factory default, so it reads as default. The Admin
    // PIN differs, so it does not.
    EXPECT_TRUE(info.userPinIsDefault);
    EXPECT_EQ(info.adminRetriesLeft, 6u);
    EXPECT_EQ(info.adminRetriesMax, 8u);
    EXPECT_FALSE(info.adminPinIsDefault);
    EXPECT_EQ(info.interfaces, (std::vector<std::int32_t>{0, 3, 4, 5}));
    EXPECT_EQ(info.currentInterface, 3);
    EXPECT_FALSE(info.pinPoliciesSupported);
    EXPECT_FALSE(info.pinPolicies);
    EXPECT_FALSE(info.pinExpirySupported);
    EXPECT_FALSE(info.userPinExpired);
    // Each minimum length comes from its pinJson minLength, 7 for the User and 9 for the Admin.
    EXPECT_EQ(info.minUserPinLength, 7);
    EXPECT_EQ(info.minAdminPinLength, 9);
    EXPECT_FALSE(info.touchSettings);
    EXPECT_TRUE(info.hasFlash);
}

// The module's codings 1 and 2 swap, 3 stays 3, and 0 has no mapping, so constructing the token
// fails with TokenError.
TEST_F(BackendTokenLoading, WhoMayChangeTheUserPinFromTheModulesCoding) {
    const struct {
        int moduleCoding;
        std::optional<std::uint64_t> changer;
    } cases[] = {{1, 2}, {2, 1}, {3, 3}, {0, std::nullopt}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json token = baseToken(serialFor(i));
        token["userPinChanger"] = cases[i].moduleCoding;
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].changer)
            EXPECT_EQ(makeToken(serialFor(i))->getInfo().userPinChanger, *cases[i].changer) << i;
        else
            expectStatus([&] { makeToken(serialFor(i)); }, StatusCode::TokenError);
    }
}

// At firmware 32 the name string becomes the model. At firmware 31 the name is ignored and a
// number is used. With no name the model is 0. Current masks 0x10 and 0 both read as code 7.
TEST_F(BackendTokenLoading, ModelNameOfNewerFirmwareAndCurrentInterfaceWithoutKnownBit) {
    const struct {
        int firmwareMajor;
        std::optional<std::string> name;
        std::uint64_t current;
        Backend::Types::Token::Model model;
        std::int32_t currentCode;
    } cases[] = {
        {32, "Zorvana Key 3 NFC", 0x1, std::string("Zorvana Key 3 NFC"), 0},
        {31, "Ignored name", 0x20, std::int32_t{19}, 4},  // hw 65, fw 31 on USB
        {32, std::nullopt, 0x10, std::int32_t{0}, 7},
        {40, std::nullopt, 0x0, std::int32_t{0}, 7},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json token = baseToken(serialFor(i));
        token["hardwareVersion"] = {65, 0};
        token["firmwareVersion"] = {cases[i].firmwareMajor, 0};
        token["objects"][0] = tokenInfoObject(0x21, cases[i].current);
        if (cases[i].name) token["objects"][0]["attributes"]["CKA_VENDOR_TOKEN_INFO_STRING"] = *cases[i].name;
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Backend::Types::Token info = makeToken(serialFor(i))->getInfo();
        EXPECT_EQ(info.model, cases[i].model) << i;
        EXPECT_EQ(info.currentInterface, cases[i].currentCode) << i;
    }
}

// An empty label stays empty. "Spare<no label>" reads as empty, while "<no label>!" is kept as
// stored. The hex serial 0x1A2B is 6699.
TEST_F(BackendTokenLoading, LabelsAndSerialNumbersAsTheTokenReportsThem) {
    const struct {
        std::string label;
        std::string stored;
    } labels[] = {{"", ""}, {"Spare<no label>", ""}, {"<no label>!", "<no label>!"}, {"Key", "Key"}};
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        json token = baseToken(serialFor(i));
        token["label"] = labels[i].label;
        writeToken("label" + std::to_string(i), token);
    }
    json hexSerial = baseToken("0000000000001A2B");
    writeToken("hex", hexSerial);

    for (std::size_t i = 0; i < std::size(labels); ++i)
        EXPECT_EQ(makeToken(serialFor(i))->getInfo().label, labels[i].stored) << labels[i].label;
    EXPECT_EQ(makeToken("0000000000001A2B")->getInfo().serialNumber, 6699u);
}

// A serial that is not hexadecimal lets std::stoull's std::invalid_argument escape as it is, not
// as a backend exception with a status code.
TEST_F(BackendTokenLoading, ASerialNumberThatIsNotHexadecimalFailsTheLoad) {
    writeToken("token", baseToken("SERIAL-NO"));
    try {
        makeToken("SERIAL-NO");
        ADD_FAILURE() << "loaded";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "stoull");
    }
}

// The six flags follow the attribute order allow-default, digit, upper, lower, special, repeated.
// "every attribute" sets upper, special and repeated to give 0,0,1,0,1,1. In "digit only",
// allow-default and modifiable are absent and still read as set. A policy object holding only
// CKA_MODIFIABLE counts as unsupported. No policy object, or two, fail the load.
TEST_F(BackendTokenLoading, PinPolicyObjectCases) {
    const struct {
        const char* name;
        std::vector<json> policyObjects;
        std::optional<PinPoliciesInfo> policies;  // nullopt with supported false
        bool fails = false;
    } cases[] = {
        {"modifiable only", {pinPolicyObject({{"CKA_MODIFIABLE", true}})}, std::nullopt},
        {"digit only",
         {pinPolicyObject({{"CKA_VENDOR_PIN_REQUIRE_DIGIT", true}})},
         PinPoliciesInfo{.modifiable = true, .minPinLength = 0, .historyDepth = 0, .flags = {1, 1, 0, 0, 0, 0}}},
        {"every attribute",
         {pinPolicyObject({{"CKA_MODIFIABLE", false},
                           {"CKA_VENDOR_PIN_MIN_LENGTH", 8},
                           {"CKA_VENDOR_PIN_HISTORY_DEPTH", 3},
                           {"CKA_VENDOR_PIN_ALLOW_DEFAULT", false},
                           {"CKA_VENDOR_PIN_REQUIRE_DIGIT", false},
                           {"CKA_VENDOR_PIN_REQUIRE_UPPER", true},
                           {"CKA_VENDOR_PIN_REQUIRE_LOWER", false},
                           {"CKA_VENDOR_PIN_REQUIRE_SPECIAL", true},
                           {"CKA_VENDOR_PIN_FORBID_REPEATED", true}})},
         PinPoliciesInfo{.modifiable = false, .minPinLength = 8, .historyDepth = 3, .flags = {0, 0, 1, 0, 1, 1}}},
        {"no object", {}, std::nullopt, true},
        {"two objects",
         {pinPolicyObject({{"CKA_VENDOR_PIN_MIN_LENGTH", 8}}), pinPolicyObject({{"CKA_VENDOR_PIN_MIN_LENGTH", 8}})},
         std::nullopt,
         true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json token = baseToken(serialFor(i));
        // The object list is rebuilt from the info object alone, which drops baseToken's policy
        // object so each case supplies its own.
        token["objects"] = {tokenInfoObject()};
        for (const json& object : cases[i].policyObjects) token["objects"].push_back(object);
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].fails) {
            expectStatus([&] { makeToken(serialFor(i)); }, StatusCode::TokenError);
            continue;
        }
        auto token = makeToken(serialFor(i));
        const Backend::Types::Token info = token->getInfo();
        EXPECT_EQ(info.pinPoliciesSupported, cases[i].policies.has_value());
        EXPECT_EQ(info.pinPolicies, cases[i].policies);
        EXPECT_EQ(token->getPinPoliciesInfo(), cases[i].policies);
    }
}

// A missing touch object gives no settings. Two objects, mode 2, or a missing third setting each
// fail the load with TokenError.
TEST_F(BackendTokenLoading, TouchObjectCases) {
    const json good = {{"CKA_VENDOR_TOUCH_SETTING_1", 1}, {"CKA_VENDOR_TOUCH_SETTING_2", 15},
                       {"CKA_VENDOR_TOUCH_SETTING_3", 30}};
    // Each bad variant copies good and changes one thing, so it fails for that one reason only.
    json badMode = good;
    badMode["CKA_VENDOR_TOUCH_SETTING_1"] = 2;
    json missing = good;
    missing.erase("CKA_VENDOR_TOUCH_SETTING_3");
    const struct {
        const char* name;
        std::vector<json> touchObjects;
        std::optional<TouchSettings> settings;
        bool fails = false;
    } cases[] = {
        {"absent", {}, std::nullopt},
        {"present", {touchObject(good)}, TouchSettings{.mode = 1, .rememberTime = 15, .waitTime = 30}},
        {"two objects", {touchObject(good), touchObject(good)}, std::nullopt, true},
        {"mode 2", {touchObject(badMode)}, std::nullopt, true},
        {"setting missing", {touchObject(missing)}, std::nullopt, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json token = baseToken(serialFor(i));
        for (const json& object : cases[i].touchObjects) token["objects"].push_back(object);
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].fails) {
            expectStatus([&] { makeToken(serialFor(i)); }, StatusCode::TokenError);
            continue;
        }
        auto token = makeToken(serialFor(i));
        EXPECT_EQ(token->getInfo().touchSettings, cases[i].settings);
        EXPECT_EQ(token->getTouchSettings(), cases[i].settings);
    }
}

// The file's pending User PIN change is read back as userPinExpired.
TEST_F(BackendTokenLoading, PinExpirySupportAndPendingChange) {
    const struct {
        bool supported;
        bool pending;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json token = baseToken(serialFor(i));
        token["pinExpirySupported"] = cases[i].supported;
        token["userPinChangePending"] = cases[i].pending;
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Backend::Types::Token info = makeToken(serialFor(i))->getInfo();
        EXPECT_EQ(info.pinExpirySupported, cases[i].supported) << i;
        EXPECT_EQ(info.userPinExpired, cases[i].pending) << i;
    }
}

// A missing info object and a duplicated one both log "Token info feature not found". An object
// without its current interface also fails, but without that log line.
TEST_F(BackendTokenLoading, TokenInfoObjectMissingDuplicatedOrIncomplete) {
    json noInterfaces = tokenInfoObject();
    noInterfaces["attributes"].erase("CKA_VENDOR_CURRENT_INTERFACE");
    const struct {
        const char* name;
        std::vector<json> infoObjects;
        bool logsNotFound;
    } cases[] = {
        {"missing", {}, true},
        {"duplicated", {tokenInfoObject(), tokenInfoObject()}, true},
        {"no current interface", {noInterfaces}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json token = baseToken(serialFor(i));
        token["objects"] = cases[i].infoObjects;
        // A policy object is always added, so the info object is the only defect in each case.
        token["objects"].push_back(pinPolicyObject());
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        LogCapture log;
        expectStatus([&] { makeToken(serialFor(i)); }, StatusCode::TokenError);
        EXPECT_EQ(log.contains("Token info feature not found"), cases[i].logsNotFound);
    }
}

// The module is loaded first so the call counts start from that load. The failed construction must
// close the one session it opened.
TEST_F(BackendTokenLoading, AFailedLoadLeavesNoSessionOpen) {
    json token = baseToken();
    token["objects"] = {pinPolicyObject()};
    writeToken("token", token);
    module();
    expectStatus([&] { makeToken(); }, StatusCode::TokenError);
    EXPECT_EQ(hooks_.callCount("C_OpenSession"), 1u);
    EXPECT_EQ(hooks_.callCount("C_CloseSession"), 1u);
}

// The first reload announces the initial load. Later reloads raise an info event only when the
// module reports something different.
TEST_F(BackendTokenLoading, ReloadAnnouncesOnlyWhatChanged) {
    writeToken("token", baseToken());
    auto token = makeToken();
    EXPECT_EQ(infoEvents_, 0);  // construction only marks the change
    token->reload();
    EXPECT_EQ(infoEvents_, 1);  // the first notification announces the load
    token->reload();
    EXPECT_EQ(infoEvents_, 1);  // nothing changed

    // Another application changes the label.
    p11::Session other = wrapperToken()->openSession(CKF_RW_SESSION);
    other.login(kAdminPin, p11::UserType::So);
    other.setTokenLabel("Renamed");
    other.logout();
    token->reload();
    EXPECT_EQ(infoEvents_, 2);
    EXPECT_EQ(token->getInfo().label, "Renamed");
    EXPECT_EQ(loginEvents_, 0);
}

}  // namespace
}  // namespace token_test
