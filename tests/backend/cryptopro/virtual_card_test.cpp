// The container check through the real pcscd and its vpcd reader, with a
// virtual card of our own speaking T=0 or T=1.
#include "capi_stand_in.h"
#include "virtual_card.h"

#include "backend/source/providers/implementations/cryptopro_object_checker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace cryptopro_test;

struct CardCase {
    const char* name;
    const char* tree;
    bool holdsContainers;
};

void PrintTo(const CardCase& c, std::ostream* out) {
    *out << c.name;
}

class CardCheck : public ::testing::TestWithParam<std::tuple<CardCase, std::string>> {
protected:
    bool check() {
        const Backend::PcscLibrary pcsc;
        const Backend::SCardContext context(pcsc.api());
        return Backend::cardHoldsContainerFiles(context, kVirtualReader);
    }
};

TEST_P(CardCheck, FindsContainerFilesWhereTheCardHasThem) {
    const auto& [card, protocol] = GetParam();
    VirtualCard virtualCard(card.tree, protocol);
    const bool holds = check();
    const auto commands = virtualCard.commands();
    EXPECT_EQ(holds, card.holdsContainers) << ::testing::PrintToString(commands);

    // A match in 6001 ends the check before the second directory.
    const bool secondSelected =
        std::find(commands.begin(), commands.end(), "00A408040410001003") != commands.end();
    if (card.holdsContainers && std::string(card.tree).find("FD") != std::string::npos) {
        EXPECT_FALSE(secondSelected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CardCheck,
    ::testing::Combine(
        ::testing::Values(
            CardCase{"FileInFirstDirectory", R"({"6001": {"6002": null, "FD01": null}, "1000": {"1003": {"2000": null}}})", true},
            CardCase{"FileInSecondDirectory", R"({"6001": {"6002": null}, "1000": {"1003": {"1001": null, "2000": null}}})", true},
            CardCase{"NoContainerFiles", R"({"6001": {"6002": null, "6003": null}, "1000": {"1003": {"1001": null}}})", false},
            // The sub-directory is listed and left again, and the listing goes on after it.
            CardCase{"AfterASubDirectory", R"({"6001": {"6100": {"6101": null}, "6002": null, "FD07": null}})", true},
            // Only a directory's own entries count.
            CardCase{"OnlyInsideASubDirectory", R"({"6001": {"6100": {"FD05": null}}})", false},
            // Without the directories the MF's files do not count.
            CardCase{"DirectoriesMissing", R"({"FD05": null, "6100": null, "2000": null})", false},
            CardCase{"EmptyDirectories", R"({"6001": {}, "1000": {"1003": {}}})", false}),
        ::testing::Values(std::string("t0"), std::string("t1"))),
    [](const auto& info) { return std::get<0>(info.param).name + ("_" + std::get<1>(info.param)); });

TEST(CardCheckDetails, SubDirectoryIsLeftWithTheParentSelection) {
    VirtualCard card(R"({"6001": {"6100": {"6101": null}, "FD07": null}})", "t1");
    const Backend::PcscLibrary pcsc;
    const Backend::SCardContext context(pcsc.api());
    EXPECT_TRUE(Backend::cardHoldsContainerFiles(context, kVirtualReader));
    EXPECT_EQ(card.commands(), (std::vector<std::string>{"00A40804026001", "00A4000400", "00A40300",
                                                         "00A4000602610000", "00A4000602FD0700"}));
}

TEST(CardCheckDetails, ReaderWithoutCardFailsToConnect) {
    ASSERT_TRUE(waitForReader(kEmptyVirtualReader, false)) << "no reader \"" << kEmptyVirtualReader << "\"";
    const Backend::PcscLibrary pcsc;
    const Backend::SCardContext context(pcsc.api());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(errorOf([&] { Backend::cardHoldsContainerFiles(context, kEmptyVirtualReader); }),
              "Failed to establish connection to SCard");
    EXPECT_TRUE(::testing::internal::GetCapturedStdout().starts_with("Error: "));
}

TEST(CardCheckDetails, ReaderThatPcscDoesNotKnowHoldsNoContainers) {
    // The token-module stand-in's tokens sit behind no PC/SC reader.
    const Backend::PcscLibrary pcsc;
    const Backend::SCardContext context(pcsc.api());
    EXPECT_FALSE(Backend::cardHoldsContainerFiles(context, "Zorvana Soft Reader demo"));
}

TEST(CardCheckDetails, NoPcscServiceIsPcscdNotPresent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The client library learns the service's socket once per process: a
    // fresh process is told to look where no pcscd listens.
    EXPECT_EXIT(
        {
            ::setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/zv-no-pcscd.comm", 1);
            const auto status = statusOf([] {
                const Backend::PcscLibrary pcsc;
                const Backend::SCardContext context(pcsc.api());
            });
            std::exit(status.value_or(0));
        },
        ::testing::ExitedWithCode(22), "");
}

}  // namespace
