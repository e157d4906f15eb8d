// Command exchange, directory listing and the container check over an
// injected PC/SC table, for the status words and failures a real card and
// pcscd cannot be made to give on demand.
#include "capi_stand_in.h"
#include "fake_pcsc.h"

#include "backend/source/providers/implementations/cryptopro_object_checker.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace cryptopro_test;
using Backend::SCardCard;
using Backend::SCardContext;

// Both codes are above 0xFFFF, which is how the check in the parameterised test tells PC/SC errors
// from card status words.
constexpr LONG kInvalidParameter = 0x80100004;
constexpr LONG kUnexpected = 0x8010001F;

// Appends the status word high byte first: withStatus({0x01}, 0x9000) gives 01 90 00.
Bytes withStatus(Bytes data, std::uint16_t status) {
    data.push_back(static_cast<std::uint8_t>(status >> 8));
    data.push_back(static_cast<std::uint8_t>(status));
    return data;
}

// Each byte is truncated to eight bits, so counting(3, 0xFE) gives FE FF 00.
Bytes counting(std::size_t size, std::uint8_t from = 0) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(from + i);
    return bytes;
}

// answers are served one per transmit. sent holds the expected hex of each command as it went out,
// status is transmit's expected return, and data is the expected output when status is a status
// word.
struct ExchangeCase {
    const char* name;
    DWORD protocol;
    std::string command;
    std::vector<Bytes> answers;
    std::vector<std::string> sent;
    LONG status;
    Bytes data;
};

void PrintTo(const ExchangeCase& c, std::ostream* out) {
    *out << c.name;
}

class Exchange : public ::testing::TestWithParam<ExchangeCase> {};

// data starts as EE so an expected empty result, as for 6A82, proves transmit replaces the output
// rather than appending to it.
TEST_P(Exchange, FollowsTheCardsStatusWords) {
    const ExchangeCase& c = GetParam();
    FakePcsc pcsc;
    pcsc.protocol = c.protocol;
    pcsc.answers(c.answers);
    const Backend::ScardApi api = pcsc.api();
    SCardContext context(api);
    SCardCard card = SCardCard::connect(context, "reader");

    Bytes command = fromHex(c.command);
    Bytes data = {0xEE};
    EXPECT_EQ(card.transmit(command, &data), c.status);
    std::vector<std::string> sent;
    for (const Bytes& bytes : pcsc.sent) sent.push_back(hex(bytes));
    EXPECT_EQ(sent, c.sent);
    if (c.status <= 0xFFFF) {  // PC/SC errors hand back nothing
        EXPECT_EQ(hex(data), hex(c.data));
    }
    for (const auto* pci : pcsc.pcis) EXPECT_EQ(pci->dwProtocol, c.protocol);
}

const Bytes kSixteen = counting(16);

// 61xx makes the next command a GET RESPONSE with Le xx (00c0000010 for 6110). 6C20 resends the
// same header with Le 20. ChainedMoreData joins each answer's data in order: AA, then BBCC, then
// DD. A command in class 90 repeats its own header with the new Le instead of sending GET
// RESPONSE. A one-byte answer has no status word and yields kUnexpected.
INSTANTIATE_TEST_SUITE_P(
    Cases, Exchange,
    ::testing::Values(
        ExchangeCase{"MoreDataIsFetched", SCARD_PROTOCOL_T1, "00a4000400", {{0x61, 0x10}, withStatus(kSixteen, 0x9000)},
                     {"00a4000400", "00c0000010"}, 0, kSixteen},
        ExchangeCase{"WrongLeIsCorrected", SCARD_PROTOCOL_T0, "00a4000400", {{0x6C, 0x20}, withStatus(counting(32), 0x9000)},
                     {"00a4000400", "00a4000420"}, 0, counting(32)},
        ExchangeCase{"ChainedMoreData", SCARD_PROTOCOL_T1, "00a4000400",
                     {{0xAA, 0x61, 0x02}, {0xBB, 0xCC, 0x61, 0x01}, {0xDD, 0x90, 0x00}},
                     {"00a4000400", "00c0000002", "00c0000001"}, 0, {0xAA, 0xBB, 0xCC, 0xDD}},
        ExchangeCase{"ProprietaryClassRepeatsItsHeader", SCARD_PROTOCOL_T1, "9059010200",
                     {{0x61, 0x04}, withStatus(counting(4), 0x9000)}, {"9059010200", "9059010204"}, 0, counting(4)},
        ExchangeCase{"FinalStatusWordIsTheResult", SCARD_PROTOCOL_T1, "00a4080402600100", {{0x6A, 0x82}},
                     {"00a4080402600100"}, 0x6A82, {}},
        ExchangeCase{"AnswerWithoutStatusWord", SCARD_PROTOCOL_T1, "00a4000400", {{0x90}}, {"00a4000400"}, kUnexpected, {}},
        ExchangeCase{"FollowUpWithoutStatusWord", SCARD_PROTOCOL_T1, "00a4000400", {{0x61, 0x10}, {0x90}},
                     {"00a4000400", "00c0000010"}, kUnexpected, {}},
        ExchangeCase{"SecondWrongLeStops", SCARD_PROTOCOL_T1, "00a4000400", {{0x6C, 0x10}, {0x6C, 0x08}},
                     {"00a4000400", "00a4000410"}, 0x6C08, {}},
        ExchangeCase{"WrongLeWithoutLeStops", SCARD_PROTOCOL_T1, "00a40804026001", {{0x6C, 0x10}}, {"00a40804026001"},
                     0x6C10, {}},
        // T=0 cannot carry data and Le together: Le stays behind and the
        // data come with GET RESPONSE.
        ExchangeCase{"T0DataCommandWithLe", SCARD_PROTOCOL_T0, "00a4000602fd0100",
                     {{0x61, 0x05}, withStatus(counting(5), 0x9000)}, {"00a4000602fd01", "00c0000005"}, 0, counting(5)},
        ExchangeCase{"T1DataCommandWithLe", SCARD_PROTOCOL_T1, "00a4000602fd0100", {withStatus(counting(5), 0x9000)},
                     {"00a4000602fd0100"}, 0, counting(5)},
        ExchangeCase{"T0TooShort", SCARD_PROTOCOL_T0, "00a4", {}, {}, kInvalidParameter, {}},
        ExchangeCase{"T0LengthDisagreesWithLc", SCARD_PROTOCOL_T0, "00a4000003aabb", {}, {}, kInvalidParameter, {}},
        ExchangeCase{"T0HeaderOnly", SCARD_PROTOCOL_T0, "00a40300", {{0x90, 0x00}}, {"00a40300"}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The card answers 00 61 01 every time, so each reply asks for more. The exchange gives up after
// 65 transmits, the first command plus 64 follow-ups. A null data pointer is accepted.
TEST(ExchangeLimits, ACardThatNeverFinishesIsCutOff) {
    FakePcsc pcsc;
    pcsc.card = [](const Bytes&) { return Bytes{0x00, 0x61, 0x01}; };
    const auto api = pcsc.api();
    SCardContext context(api);
    SCardCard card = SCardCard::connect(context, "reader");
    Bytes command = fromHex("00a4000400");
    EXPECT_EQ(card.transmit(command, nullptr), kUnexpected);
    EXPECT_EQ(pcsc.sent.size(), 65u);

    // A PC/SC failure on transmit is returned unchanged.
    pcsc.transmitError = SCARD_E_NO_SMARTCARD;
    EXPECT_EQ(card.transmit(command, nullptr), SCARD_E_NO_SMARTCARD);
}

// Each answer starts with the FCP tag 62 and a length. 82 is the descriptor, where 38 marks a
// directory, and 83 is the two-byte file id. A row expects either no entry or the given id and
// directory flag.
TEST(Fcp, GivesTheFileIdAndKindWithoutReadingPastTheAnswer) {
    struct Row {
        const char* answer;
        std::optional<std::uint16_t> fileId;
        bool directory;
    };
    const Row rows[] = {
        {"620b 82023801 83026001 8a0105", 0x6001, true},
        {"620e 80020020 820101 83026002 8a0105", 0x6002, false},
        {"6207 8302fd01 820138 9000", 0xFD01, true},       // tag order does not matter; bytes after the FCP are ignored
        {"628108 82023801 83021000", 0x1000, true},         // long-form length
        {"62820007 83021003 820101", 0x1003, false},        // two length bytes
        {"6204 8302abcd", 0xABCD, false},                   // no descriptor: not a directory
        {"6206 8200 83021234", 0x1234, false},              // empty descriptor
        {"6f04 83021234", std::nullopt, false},             // not an FCP
        {"", std::nullopt, false},
        {"6200", std::nullopt, false},                      // empty content
        {"6280", std::nullopt, false},                      // 80 alone: length 0
        {"6204 82023801", std::nullopt, false},             // no file id
        {"6203 830112", std::nullopt, false},               // file id too short
        {"6208 83021234 82053801", 0x1234, false},          // a TLV running past the content stops the walk
        {"6206 82053801 83021234", std::nullopt, false},    // ... before the file id
        {"620a 83021234", std::nullopt, false},             // FCP longer than the answer
        {"6289 ffffffffffffffffff", std::nullopt, false},   // length of more bytes than a length can have
    };
    for (const Row& row : rows) {
        std::string text = row.answer;
        // Spaces only group the bytes for reading and are removed before the hex is decoded.
        std::erase(text, ' ');
        const auto entry = Backend::parseFcp(fromHex(text));
        EXPECT_EQ(entry.has_value(), row.fileId.has_value()) << row.answer;
        if (entry && row.fileId) {
            EXPECT_EQ(entry->fileId, *row.fileId) << row.answer;
            EXPECT_EQ(entry->directory, row.directory) << row.answer;
        }
    }
}

// A card whose answers come from a table keyed by command.
std::function<Bytes(const Bytes&)> cardOf(std::map<std::string, Bytes> answers) {
    // Keys must be written in the lowercase hex that hex() produces, or a command will miss its
    // entry and get 6A82.
    return [answers = std::move(answers)](const Bytes& command) {
        const auto found = answers.find(hex(command));
        return found == answers.end() ? Bytes{0x6A, 0x82} : found->second;
    };
}

// fcp(0x6002) gives 62 07 82 01 01 83 02 60 02 90 00. With directory set, the descriptor byte
// becomes 38.
Bytes fcp(std::uint16_t id, bool directory = false) {
    return withStatus({0x62, 0x07, 0x82, 0x01, static_cast<std::uint8_t>(directory ? 0x38 : 0x01), 0x83, 0x02,
                       static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)},
                      0x9000);
}

// Each select after the first carries the previous file id. The third answer names 6002 again, so
// the listing stops at {6002, 6003}.
TEST(DirectoryListing, AnEntryNamedTwiceEndsTheListing) {
    FakePcsc pcsc;
    pcsc.card = cardOf({{"00a4000400", fcp(0x6002)}, {"00a4000602600200", fcp(0x6003)}, {"00a4000602600300", fcp(0x6002)}});
    const auto api = pcsc.api();
    SCardContext context(api);
    SCardCard card = SCardCard::connect(context, "reader");
    EXPECT_EQ(Backend::listDirectory(card), (std::vector<std::uint16_t>{0x6002, 0x6003}));
}

// 6100 is a directory, and the listing tries to leave it with 00a40300. The card answers 6986, so
// the listing ends holding only 6002 and leaves the directory out.
TEST(DirectoryListing, ASubDirectoryThatCannotBeLeftEndsTheListing) {
    FakePcsc pcsc;
    pcsc.card = cardOf({{"00a4000400", fcp(0x6002)}, {"00a4000602600200", fcp(0x6100, true)}, {"00a40300", {0x69, 0x86}}});
    const auto api = pcsc.api();
    SCardContext context(api);
    SCardCard card = SCardCard::connect(context, "reader");
    EXPECT_EQ(Backend::listDirectory(card), std::vector<std::uint16_t>{0x6002});
}

// The select of 6001 succeeds, and the listing then finds FD01, which the first container rule
// accepts.
const std::map<std::string, Bytes> kCardWithContainer = {
    {"00a40804026001", {0x90, 0x00}}, {"00a4000400", fcp(0xFD01)}};

TEST(ContainerCheck, EndsTheTransactionAndDisconnectsOnEveryPath) {
    FakePcsc pcsc;
    pcsc.card = cardOf(kCardWithContainer);
    const auto api = pcsc.api();
    {
        SCardContext context(api);
        EXPECT_TRUE(Backend::cardHoldsContainerFiles(context, "reader"));
    }
    // These counts are cumulative, so the later checks expect 2 disconnects and still 2 ends.
    EXPECT_EQ(pcsc.begins, 1);
    EXPECT_EQ(pcsc.ends, 1);
    EXPECT_EQ(pcsc.disconnects, 1);
    EXPECT_EQ(pcsc.releases, 1);

    // An end that fails is reported and swallowed; the answer stands.
    pcsc.endResult = SCARD_E_NO_SERVICE;
    // Captures the report of the failed end so the test can show it was written.
    testing::internal::CaptureStderr();
    {
        SCardContext context(api);
        EXPECT_TRUE(Backend::cardHoldsContainerFiles(context, "reader"));
    }
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(pcsc.disconnects, 2);

    // No transaction to be had: the card is still read, and nothing is ended.
    pcsc.beginResult = SCARD_E_SHARING_VIOLATION;
    {
        SCardContext context(api);
        EXPECT_TRUE(Backend::cardHoldsContainerFiles(context, "reader"));
    }
    // The third run's begin failed, so ends stays at 2 while the card was still read.
    EXPECT_EQ(pcsc.ends, 2);
}

TEST(ContainerCheck, ADirectoryTheCardLacksIsNotListed) {
    // No 6001 and no 1000/1003: the selected directory stays the MF, whose
    // FD00 must not count for either rule.
    FakePcsc pcsc;
    pcsc.card = cardOf({{"00a4000400", fcp(0xFD00)}});
    const auto api = pcsc.api();
    SCardContext context(api);
    EXPECT_FALSE(Backend::cardHoldsContainerFiles(context, "reader"));
    // Only path selects starting with 00a40804 were sent; no listing ran, because no rule's
    // directory could be selected.
    for (const Bytes& command : pcsc.sent) EXPECT_EQ(hex(command).substr(0, 8), "00a40804");
}

// The failing status is printed to stdout as "Error: <code>" before the throw. There is no card
// handle, so nothing is disconnected.
TEST(ContainerCheck, ConnectionFailureIsPrintedAndThrown) {
    FakePcsc pcsc;
    pcsc.connectResult = SCARD_E_NO_SMARTCARD;
    const auto api = pcsc.api();
    SCardContext context(api);
    testing::internal::CaptureStdout();
    EXPECT_EQ(errorOf([&] { Backend::cardHoldsContainerFiles(context, "reader"); }),
              "Failed to establish connection to SCard");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: " + std::to_string(SCARD_E_NO_SMARTCARD) + "\n");
    EXPECT_EQ(pcsc.disconnects, 0);
}

// Only SCARD_E_UNKNOWN_READER is treated as no containers: nothing is printed or transmitted, and
// false is returned.
TEST(ContainerCheck, ReaderUnknownToPcscHoldsNoContainers) {
    // A token the module reaches without a PC/SC reader: nothing to look at,
    // while any other connection failure stays a failure (above).
    FakePcsc pcsc;
    pcsc.connectResult = SCARD_E_UNKNOWN_READER;
    const auto api = pcsc.api();
    SCardContext context(api);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Backend::cardHoldsContainerFiles(context, "Zorvana Soft Reader demo"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(pcsc.sent.empty());
    EXPECT_EQ(pcsc.disconnects, 0);
}

// A failed system scope falls back to the user scope. When both fail, the status is 22, the code
// the factory test's comment calls PcscdNotPresent, and no connection is tried.
TEST(PcscContext, FallsBackToUserScopeAndFailsWithoutEither) {
    FakePcsc pcsc;
    pcsc.establishSystem = SCARD_E_NO_SERVICE;
    const auto api = pcsc.api();
    EXPECT_NO_THROW(SCardContext{api});
    pcsc.establishUser = SCARD_E_NO_SERVICE;
    EXPECT_EQ(statusOf([&] { SCardContext{api}; }), 22);
    EXPECT_EQ(pcsc.connects, 0);
}

// The first rule accepts ids whose high byte is FD: FD00 and FDFF pass, FC01 and 00FD do not. The
// second accepts ids whose low byte is 00: 2000 and FF00 pass, 1001 does not.
TEST(ContainerFileRules, MatchTheFileIdsOfCspContainers) {
    const auto& rules = Backend::containerFileRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].path, std::vector<std::uint16_t>{0x6001});
    EXPECT_EQ(rules[1].path, (std::vector<std::uint16_t>{0x1000, 0x1003}));
    for (const std::uint16_t id : {0xFD00, 0xFD01, 0xFDFF}) EXPECT_TRUE(Backend::fileIdMatches(rules[0], id));
    for (const std::uint16_t id : {0xFC01, 0x6002, 0x00FD}) EXPECT_FALSE(Backend::fileIdMatches(rules[0], id));
    for (const std::uint16_t id : {0x2000, 0x0000, 0xFF00}) EXPECT_TRUE(Backend::fileIdMatches(rules[1], id));
    for (const std::uint16_t id : {0x1001, 0x2001}) EXPECT_FALSE(Backend::fileIdMatches(rules[1], id));
}

}  // namespace
