// The token list: adding, removing, choosing and renaming tiles by token id,
// the expander, and the management panel's slides.
#include "frontend/primitives/text_utils.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/token_list.h"
#include "frontend/primitives/token_list_expander.h"
#include "frontend/primitives/token_management_panel.h"
#include "tests/frontend/primitives/shell_test_support.h"

#include <QPropertyAnimation>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Primitives::Token;
using Primitives::TokenItem;
using Primitives::TokenList;

TokenItem item(std::uint64_t tid, const QString& name)
{
    // Every test tile has the same model and USB kind; only the id and name differ.
    return {tid, name, "Zorvana VPX 3.0 (A)", Token::Usb};
}

std::vector<std::uint64_t> ids(const TokenList& list)
{
    std::vector<std::uint64_t> result;
    for (const Token* token : list.tokens()) {
        result.push_back(token->tid());
    }
    return result;
}

std::vector<std::uint64_t> checked(const TokenList& list)
{
    std::vector<std::uint64_t> result;
    for (const Token* token : list.tokens()) {
        if (token->isChecked()) {
            result.push_back(token->tid());
        }
    }
    return result;
}

TEST(TokenList, AddsRemovesAndChoosesTilesByTokenId)
{
    TokenList list({item(1, "First"), item(2, "Second")});
    QSignalSpy chosen(&list, &TokenList::tokenChoosen);
    list.addToken(item(3, "Third"));
    // A new tile goes after the ones the list was built with.
    EXPECT_EQ(ids(list), (std::vector<std::uint64_t>{1, 2, 3}));

    // Selecting by id checks that tile and no other.
    list.selectToken(1);
    EXPECT_EQ(checked(list), std::vector<std::uint64_t>{1});

    // A click reports the tile's id, also when it already is the current one.
    QTest::mouseClick(list.tokens()[1], Qt::LeftButton);
    QTest::mouseClick(list.tokens()[1], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[1][0].value<std::uint64_t>(), 2u);
    EXPECT_EQ(checked(list), std::vector<std::uint64_t>{2});

    // The current token leaves: the caller passes the choice on to the
    // earliest remaining one, and exactly that one is current.
    QPointer<Token> removed = list.tokens()[1];
    // Removing the current tile selects nothing by itself.
    list.removeToken(2);
    EXPECT_EQ(ids(list), (std::vector<std::uint64_t>{1, 3}));
    list.selectToken(1);
    EXPECT_EQ(checked(list), std::vector<std::uint64_t>{1});
    ShellTest::flushDeletions();
    // The removed tile is deleted later, through the event loop.
    EXPECT_TRUE(removed.isNull());

    list.updateToken(3, "Renamed");
    // updateToken changes only the tile with that id; its name shows as one line.
    EXPECT_EQ(list.tokens()[1]->nameLines(), QStringList{"Renamed"});

    // Ids that are not listed change nothing.
    list.removeToken(99);
    list.selectToken(99);
    list.updateToken(99, "x");
    EXPECT_EQ(ids(list), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(checked(list), std::vector<std::uint64_t>{1});
}

TEST(TokenList, TheIdOperationsActOnTheFirstTileOfARepeatedId)
{
    TokenList list({});
    EXPECT_TRUE(list.tokens().empty());
    list.addToken(item(5, "A"));
    list.addToken(item(5, "B"));
    // With a repeated id only the first tile is renamed and then removed; the second keeps its
    // name.
    list.updateToken(5, "C");
    EXPECT_EQ(list.tokens()[0]->nameLines(), QStringList{"C"});
    EXPECT_EQ(list.tokens()[1]->nameLines(), QStringList{"B"});
    list.removeToken(5);
    ASSERT_EQ(list.tokens().size(), 1u);
    EXPECT_EQ(list.tokens()[0]->nameLines(), QStringList{"B"});
}

TEST(TokenList, TheExpanderSwitchesEveryTileAndNewTilesFollow)
{
    TokenList list({item(1, "First")});
    auto* expander = list.expander();
    // The expander is a 32 by 32 square while collapsed.
    EXPECT_EQ(expander->size(), QSize(32, 32));

    QTest::mouseClick(expander, Qt::LeftButton);
    EXPECT_TRUE(list.isExtended());
    EXPECT_TRUE(expander->isExpanded());
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(14);
    // The expanded width is 6 + 20 + the width of "Reduce" at 14 pixels + 10.
    const int expandedWidth = 6 + 20 + Primitives::textSize("Reduce", font).width() + 10;
    ASSERT_TRUE(ShellTest::settle([&] {
        // The width, the sign's 180-degree turn and the text's full opacity each settle on their
        // own, so all three are waited for together.
        return expander->width() == expandedWidth && expander->signAngle() == 180.0 && expander->textOpacity() == 255;
    }));
    // An extended tile is 182 wide; a collapsed one is 80.
    ASSERT_TRUE(ShellTest::settle([&] { return list.tokens()[0]->width() == 182; }));

    list.addToken(item(2, "Second"));
    EXPECT_EQ(list.tokens()[1]->width(), 182) << "a tile added to an extended list is extended at once";

    QTest::mouseClick(expander, Qt::LeftButton);
    EXPECT_FALSE(list.isExtended());
    ASSERT_TRUE(ShellTest::settle([&] { return list.tokens()[1]->width() == 80 && expander->width() == 32; }));
}

TEST(TokenManagementPanel, SlidesFollowTheParentAndMuteThePanelWhileRunning)
{
    QWidget parent;
    parent.resize(600, 400);
    auto* panel = new Primitives::TokenManagementPanel(&parent);
    parent.show();
    // Both slides lie off the left edge by the parent's width: -600 for a 600-wide parent.
    EXPECT_EQ(panel->showSlide()->startValue().toRect(), QRect(-600, 0, 600, 400));
    EXPECT_EQ(panel->hideSlide()->endValue().toRect(), QRect(-600, 0, 600, 400));

    parent.resize(800, 500);
    panel->resize(800, 500);
    // After the resize the slides use the new size of 800 by 500.
    EXPECT_EQ(panel->showSlide()->endValue().toRect(), QRect(0, 0, 800, 500));
    EXPECT_EQ(panel->hideSlide()->startValue().toRect(), QRect(0, 0, 800, 500));

    QAbstractAnimation* show = panel->animation(Primitives::AnimatedWidget::Show);
    show->start();
    // While the show slide runs the panel lets clicks through and blocks its signals; both are
    // restored once it stops.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(panel->signalsBlocked());
    ASSERT_TRUE(ShellTest::settle([&] { return show->state() == QAbstractAnimation::Stopped; }));
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(panel->signalsBlocked());
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 800, 500));
}

} // namespace
