// The pure classifications of token information, walked as tables.
#include "backend/factory_defaults.h"
#include "backend/source/exceptions.h"
#include "backend/source/token.h"
#include "backend/source/utils/token_utils.h"

#include "tests/backend/log_capture.h"
#include "tests/backend/token/model_rows.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace p11 = zorvana::pkcs11;
namespace TU = Backend::TokenUtils;
using Backend::StatusCode;
using Level = Backend::Types::Token::AccessLevel;

// Runs the action and returns the code of any Backend::BackendException, or 0 if nothing is
// thrown. Exceptions of any other type propagate to the test.
int statusOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Backend::BackendException& e) {
        return e.code();
    }
    return 0;
}

// Each model row is turned into search parameters by splitting its interface bitmask into the five
// has-flags. identifyModel must return that row's own model id, so no earlier row may also match
// it.
TEST(BackendTokenUtils, EveryModelRowIsTheFirstToMatch) {
    for (const token_test::ModelRow& row : token_test::modelRows()) {
        const TU::ModelSearchParams params{
            .hardwareMajor = static_cast<std::uint8_t>(row.hw),
            .firmwareMajor = static_cast<std::uint8_t>(row.fw),
            .firmwareMinor = static_cast<std::uint8_t>(row.minor),
            .vendorClass = row.vendorClass,
            .isNetwork = row.network,
            .flag9 = row.flag9,
            .hasFlash = row.flash,
            .hasBluetooth = (row.interfaces & token_test::kBluetooth) != 0,
            .hasNfc = (row.interfaces & token_test::kNfc) != 0,
            .hasNfc2 = (row.interfaces & token_test::kNfc2) != 0,
            .hasIso = (row.interfaces & token_test::kIso) != 0,
            .hasUsb = (row.interfaces & token_test::kUsb) != 0,
        };
        EXPECT_EQ(TU::identifyModel(params), row.modelId) << row.name;
    }
}

// Each single bit maps to one code. 0x10 maps to nothing, so 0x30 gives only {4}, and 0x80 is
// checked before 0x40, so 0xE0 gives {4, 5, 6}. The all-ones mask gives {7} alone, while clearing
// bit 0 of it gives the codes for bits 1 to 6.
TEST(BackendTokenUtils, InterfaceBitsBecomeCodesInTableOrder) {
    const struct {
        std::uint64_t bits;
        std::vector<std::int32_t> codes;
    } cases[] = {
        {0x1, {0}},
        {0x2, {1}},
        {0x4, {2}},
        {0x8, {3}},
        {0x20, {4}},
        {0x80, {5}},
        {0x40, {6}},
        {0x10, {}},
        {0x30, {4}},
        {0xA0, {4, 5}},
        {0xE0, {4, 5, 6}},  // 0x80 comes before 0x40
        {0xFF, {0, 1, 2, 3, 4, 5, 6}},
        {0x0, {}},
        {std::numeric_limits<std::uint64_t>::max(), {7}},
        {std::numeric_limits<std::uint64_t>::max() - 1, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) EXPECT_EQ(TU::interfaceCodes(c.bits), c.codes) << std::hex << c.bits;
}

// For vendor class 1 without the network test, firmware major 27 gives 0 and 28 gives 1. With the
// network test, class 1 gives 3 at any firmware. Class 2 gives 2 either way, and classes 0 and 3
// give 4.
TEST(BackendTokenUtils, TokenClassFromVendorClassNetworkTestAndFirmware) {
    const struct {
        std::uint64_t vendorClass;
        bool network;
        std::uint8_t firmwareMajor;
        std::int32_t tokenClass;
    } cases[] = {
        {1, false, 27, 0}, {1, false, 28, 1}, {1, true, 20, 3}, {1, true, 30, 3},
        {2, false, 20, 2}, {2, true, 30, 2},  {0, false, 30, 4}, {3, true, 30, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TU::tokenClassOf(c.vendorClass, c.network, c.firmwareMajor), c.tokenClass)
            << c.vendorClass << " " << c.network << " " << int(c.firmwareMajor);
}

// A token counts as network only when both attributes are present, the flag is true and the value
// is exactly 1. A missing attribute or a value of 2 gives false.
TEST(BackendTokenUtils, NetworkTestNeedsBothAttributesFlagTrueAndValueOne) {
    using Flag = p11::AttributeOf<p11::AttributeType::VendorClassFlag>;
    using Value = p11::AttributeOf<p11::AttributeType::VendorClassValue>;
    const struct {
        std::optional<bool> flag;
        std::optional<CK_ULONG> value;
        bool network;
    } cases[] = {
        {true, 1, true}, {true, 2, false}, {false, 1, false}, {std::nullopt, 1, false},
        {true, std::nullopt, false}, {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        p11::Attributes attributes;
        if (c.flag) attributes.insert(Flag(*c.flag));
        if (c.value) attributes.insert(Value(*c.value));
        EXPECT_EQ(TU::isNetworkToken(attributes), c.network)
            << c.flag.value_or(false) << " " << c.value.value_or(99);
    }
}

// Bit 1 alone gives 1, bit 0 alone gives 2 and both give 3. 0x28A has bit 1 plus unrelated bits,
// so it gives 1. Flags with neither bit 0 nor bit 1 set (0x0, 0x8, 0x284) raise TokenError.
TEST(BackendTokenUtils, UserPinChangerFromFlagBitsZeroAndOne) {
    EXPECT_EQ(TU::userPinChangerOf(0x2), 1u);
    EXPECT_EQ(TU::userPinChangerOf(0x1), 2u);
    EXPECT_EQ(TU::userPinChangerOf(0x3), 3u);
    EXPECT_EQ(TU::userPinChangerOf(0x28A), 1u);  // other bits do not count
    for (const std::uint64_t flags : {0x0ul, 0x8ul, 0x284ul})
        EXPECT_EQ(statusOf([&] { TU::userPinChangerOf(flags); }), int(StatusCode::TokenError)) << flags;
}

// Only a label that ends exactly in "<no label>" becomes empty, even with text before it. A
// trailing space or character after the marker keeps the label as reported.
TEST(BackendTokenUtils, LabelEndingInNoLabelIsEmpty) {
    const struct {
        std::string reported;
        std::string stored;
    } cases[] = {
        {"<no label>", ""},          {"Anything<no label>", ""}, {"<no label> ", "<no label> "},
        {"<no label>x", "<no label>x"}, {"My token", "My token"},  {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TU::labelFromToken(c.reported), c.stored) << c.reported;
}

// trimPadding drops trailing spaces only ("a b  " becomes "a b"), and leading zeros survive into
// the hex parse: 0x1A2B is 6699. Bad input is expected to raise std::stoull's own exceptions,
// what() text included.
TEST(BackendTokenUtils, SerialNumberIsTrimmedHexadecimal) {
    EXPECT_EQ(TU::parseSerialNumber(TU::trimPadding("0000000000001A2B")), 6699u);
    EXPECT_EQ(TU::parseSerialNumber(TU::trimPadding("1A2B3C4D5E6F    ")), 0x1A2B3C4D5E6Fu);
    EXPECT_EQ(TU::parseSerialNumber("ffffffffffffffff"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(TU::trimPadding("a b  "), "a b");
    EXPECT_EQ(TU::trimPadding("    "), "");

    try {
        TU::parseSerialNumber("NOT HEX");
        ADD_FAILURE() << "not hexadecimal";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "stoull");
    }
    try {
        TU::parseSerialNumber("10000000000000000");
        ADD_FAILURE() << "beyond 64 bits";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoull");
    }
}

// Only the three read-write session states map to access levels. Read-only states and the unknown
// value 99 raise TokenError, each with its own log message.
TEST(BackendTokenUtils, SessionStatesGiveAccessLevelsOrTokenError) {
    EXPECT_EQ(Backend::accessLevelOf(CKS_RW_PUBLIC_SESSION), Level::NotLoggedIn);
    EXPECT_EQ(Backend::accessLevelOf(CKS_RW_USER_FUNCTIONS), Level::User);
    EXPECT_EQ(Backend::accessLevelOf(CKS_RW_SO_FUNCTIONS), Level::Admin);

    const struct {
        CK_STATE state;
        const char* logged;
    } refused[] = {
        {CKS_RO_PUBLIC_SESSION, "RO access level not supported"},
        {CKS_RO_USER_FUNCTIONS, "RO access level not supported"},
        {99, "Unknown access level"},
    };
    for (const auto& c : refused) {
        LogCapture log;
        EXPECT_EQ(statusOf([&] { Backend::accessLevelOf(c.state); }), int(StatusCode::TokenError)) << c.state;
        EXPECT_TRUE(log.contains(c.logged)) << c.state;
    }
}

// A 16-character string is split with the first 8 characters as the Admin PIN and the last 8 as
// the User PIN. 15 or 17 characters throw std::invalid_argument.
TEST(BackendFactoryDefaults, AdminPinComesFirstInTheSixteenCharacters) {
    const Backend::FactoryDefaults defaults;
    EXPECT_EQ(defaults.adminPin(), "59260417");
    EXPECT_EQ(defaults.userPin(), "30719602");

    const Backend::FactoryDefaults chosen("AAAAaaaaUUUUuuuu");
    EXPECT_EQ(chosen.adminPin(), "AAAAaaaa");
    EXPECT_EQ(chosen.userPin(), "UUUUuuuu");

    EXPECT_THROW(Backend::FactoryDefaults("123456781234567"), std::invalid_argument);
    EXPECT_THROW(Backend::FactoryDefaults("12345678123456789"), std::invalid_argument);
}

}  // namespace
