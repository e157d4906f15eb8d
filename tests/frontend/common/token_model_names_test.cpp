/*
 * Checks the table of token model names: it holds model numbers 0 to 24, entry 0 is translated by
 * the Russian catalogue, and any number outside the table gives entry 0's text instead of
 * throwing.
 */
#include "frontend/common/token_model_names.h"
#include "tests/frontend/support/qt_test_env.h"

#include <gtest/gtest.h>

namespace {

class TokenModelNames : public ::testing::Test {
protected:
    void TearDown() override { TestEnv::useMessageIds(); }
};

TEST_F(TokenModelNames, TableHoldsModelsZeroToTwentyFour)
{
    const auto names = tokenModelNames();
    // Size 25 with first key 0 and last key 24 fixes the range exactly, provided the keys are
    // ordered and distinct.
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names.begin()->first, 0);
    EXPECT_EQ(names.rbegin()->first, 24);
    EXPECT_EQ(names.at(0), "Unknown Zorvana");
    EXPECT_EQ(names.at(14), "Zorvana VPX 3.0 NFC (A)");
    EXPECT_EQ(names.at(24), "Zorvana Net");
}

// A model number the table lacks is shown as the unknown model, never a throw.
TEST_F(TokenModelNames, NumbersOutsideTheTableGetTheUnknownName)
{
    TestEnv::useRussianCatalogue();
    EXPECT_EQ(tokenModelNames().at(0), "Неизвестный Zorvana");
    EXPECT_EQ(tokenModelName(24), "Zorvana Net");
    // 25 is one past the last entry, -1 is below the first and 1000 is far out. Each falls back to
    // entry 0 in the current language.
    for (int model : {25, -1, 1000}) {
        EXPECT_EQ(tokenModelName(model), "Неизвестный Zorvana") << model;
    }
}

} // namespace
