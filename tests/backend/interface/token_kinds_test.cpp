// The stand-in's second token set, `zv-softtoken kinds`, read back through the
// backend: every token class, the interface combinations that choose the
// token picture, a flash-drive model, and one token the backend lists but
// cannot describe.
#include "interface_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace interface_test {
namespace {

using Backend::Types::Token;

struct Kind {
    const char* name;
    std::uint64_t serial;
    std::string label;
    std::int32_t tokenClass;
    std::int32_t model;
    std::vector<std::int32_t> interfaces;
    bool hasFlash;
};

// Interface codes: 0 USB, 1 Bluetooth, 2 UART, 3 ISO, 4 and 5 NFC, 6 SPI, 7 not recognised.
const std::vector<Kind> kinds = {
    {"kind-vpx2", 0x3A5F0101, "VPX 2.0 Key", 0, 7, {0}, false},
    {"kind-vpx3-flash", 0x3A5F0102, "VPX 3.0 Flash", 1, 17, {0}, true},
    {"kind-mini", 0x3A5F0103, "Mini Key", 2, 22, {0}, true},
    {"kind-net", 0x3A5F0104, "Net Key", 3, 24, {0}, false},
    {"kind-unknown", 0x3A5F0105, "Unknown Key", 4, 0, {0}, false},
    {"kind-nfc-usb", 0x3A5F0106, "NFC USB Key", 1, 14, {0, 4}, false},
    {"kind-nfc", 0x3A5F0107, "NFC Card MF", 1, 15, {3, 5}, false},
    {"kind-iso", 0x3A5F0108, "Contact Card", 1, 13, {3}, false},
    {"kind-no-usb", 0x3A5F0109, "Radio Key", 1, 0, {1, 2, 6}, false},
    {"kind-any-interface", 0x3A5F010A, "Odd Key", 1, 0, {7}, false},
};
// Not part of kinds: only its state file is checked, and it is the one token counted beyond kinds
// in the listing.
constexpr char kBrokenKind[] = "kind-broken";

// One backend serves the whole suite. SetUpTestSuite runs once before the first test and
// TearDownTestSuite once after the last, so the tests below only read backend state and never
// change it.
class TokenKinds : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Kept in a static so every test reads the same state folder; it is freed only in
        // TearDownTestSuite.
        folders = new Folders;
        tool({"kinds"});
        // Initialised once for all tests of the suite, after the tool call.
        ASSERT_NO_THROW(Backend::initBackend());
    }
    static void TearDownTestSuite() {
        // Shuts down in the reverse order of setup: the backend stops before the folders go.
        EXPECT_NO_THROW(Backend::deinitBackend());
        delete folders;
        folders = nullptr;
    }
    // Null outside the suite's lifetime; inline lets the static be defined inside the class.
    static inline Folders* folders = nullptr;
};

// Each kind's state file must record it as inserted. The broken one is only checked to exist.
TEST_F(TokenKinds, EveryTokenOfTheSetIsWrittenInserted) {
    for (const Kind& kind : kinds) {
        const nlohmann::json file = readJson(folders->state() / (std::string(kind.name) + ".json"));
        EXPECT_TRUE(file.at("inserted").get<bool>()) << kind.name;
    }
    EXPECT_TRUE(std::filesystem::exists(folders->state() / (std::string(kBrokenKind) + ".json")));
    // Ten kinds plus kind-broken: the backend must list 11 ids, including the one it cannot
    // describe.
    EXPECT_EQ(Backend::getTokenList().size(), kinds.size() + 1);
}

TEST_F(TokenKinds, BackendDescribesEachKindWithTheFieldsTheWindowChoosesBy) {
    for (const Kind& kind : kinds) {
        // Names the current kind in any failure message inside this loop.
        SCOPED_TRACE(kind.name);
        const Token info = Backend::getTokenInfo(tokenWithSerial(kind.serial));
        EXPECT_EQ(info.label, kind.label);
        EXPECT_EQ(info.tokenClass, kind.tokenClass);
        // The model is a variant. A non-int32 alternative ends the test here rather than letting
        // std::get throw.
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(info.model));
        EXPECT_EQ(std::get<std::int32_t>(info.model), kind.model);
        // Order-sensitive: kind-nfc-usb must give {0, 4}, not {4, 0}.
        EXPECT_EQ(info.interfaces, kind.interfaces);
        EXPECT_EQ(info.hasFlash, kind.hasFlash);
    }
}

TEST_F(TokenKinds, TokenWithoutReadableInformationIsListedButCannotBeDescribed) {
    const std::vector<Backend::Types::tid_t> ids = Backend::getTokenList();
    // Counts the listed ids whose getTokenInfo throws TokenErrorException. Any other exception
    // escapes the lambda and fails the test.
    const auto unreadable = std::count_if(ids.begin(), ids.end(), [](Backend::Types::tid_t tid) {
        try {
            Backend::getTokenInfo(tid);
            return false;
        } catch (const Backend::TokenErrorException&) {
            return true;
        }
    });
    // Exactly one of the listed ids may be undescribable; every other one must give its
    // information.
    EXPECT_EQ(unreadable, 1);
}

}  // namespace
}  // namespace interface_test
