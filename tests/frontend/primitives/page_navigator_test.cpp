// The content page stack: what the context area shows when, which page is
// linked, and when pages go.
#include "frontend/primitives/context_area.h"
#include "frontend/primitives/icon_button.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/page_navigator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Primitives::ContextArea;
using Primitives::PageNavigator;

// A page whose title and buttons can change and which records its presses.
class TestPage : public PageNavigator::Page {
public:
    // The page's minimum width is 200 and its height is the given one, tall enough in the root
    // page to allow scrolling.
    TestPage(QString name, std::list<ContextArea::Button> row, int height = 100)
        : pageTitle(std::move(name))
        , row(std::move(row))
    {
        setMinimumSize(200, height);
    }
    // Returning minimumSize means a later setMinimumWidth feeds straight into the hint the
    // navigator's scroll area reads.
    QSize minimumSizeHint() const override { return minimumSize(); }
    QString title() const override { return pageTitle; }
    std::list<ContextArea::Button> buttons() const override
    {
        // The counter is mutable because buttons() is const; tests use it to tell how many
        // connections asked for the row.
        ++buttonReads;
        return row;
    }
    void onButtonPressed(ContextArea::ItemType type) override { presses.push_back(type); }

    QString pageTitle;
    std::list<ContextArea::Button> row;
    std::vector<ContextArea::ItemType> presses;
    mutable int buttonReads = 0;
};

// Runs pending deleteLater calls now, so QPointers to removed pages turn null at a chosen point.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Only a label directly under the context area counts as the title; an empty string comes back if
// there is none.
QString shownTitle(const PageNavigator& navigator)
{
    for (auto* label : navigator.contextArea()->findChildren<Primitives::Label*>())
        if (label->parentWidget() == navigator.contextArea())
            return label->text();
    return {};
}

std::vector<ContextArea::ItemType> shownButtons(const PageNavigator& navigator)
{
    std::vector<ContextArea::ItemType> types;
    // rowButtons yields type and button pairs, and only the types in their order are kept.
    for (const auto& [type, button] : navigator.contextArea()->rowButtons())
        types.push_back(type);
    return types;
}

bool backShown(const PageNavigator& navigator)
{
    // isHidden is used rather than isVisible so the check also works on a navigator that is never
    // shown.
    return !navigator.contextArea()->backButton()->isHidden();
}

class PageNavigatorTest : public testing::Test {
protected:
    PageNavigatorTest()
    {
        // The root is 2000 high so the scroll area can scroll to 300 before navigation resets it.
        root = new TestPage("Root", {{ContextArea::Refresh, true}, {ContextArea::Import, true}}, 2000);
        navigator.setRootPage(root);
        navigator.resize(800, 500);
        navigator.show();
    }

    // Emitting the context area's signal stands for a Back press without a mouse click.
    void pressBack() { emit navigator.contextArea()->buttonPressed(ContextArea::Back); }
    void press(ContextArea::ItemType type) { emit navigator.contextArea()->buttonPressed(type); }

    // The navigator starts with the Empty page, which the constructor then replaces with the root.
    PageNavigator navigator{new Page::Empty()};
    QPointer<TestPage> root;
};

TEST(PageNavigatorEmpty, StartsWithTheEmptyPage)
{
    PageNavigator navigator(new Page::Empty());
    EXPECT_EQ(shownTitle(navigator), "Empty page");
    EXPECT_TRUE(shownButtons(navigator).empty());
    EXPECT_FALSE(backShown(navigator));
    EXPECT_EQ(navigator.pageCount(), 1);
}

TEST_F(PageNavigatorTest, PushThenBackReadsTheLowerPageAfreshAtTheTop)
{
    // Deletions left by the fixture's setRootPage are run before the test watches pages.
    runDeferredDeletes();
    navigator.scrollArea()->verticalScrollBar()->setValue(300);
    QPointer<TestPage> top = new TestPage("Top", {{ContextArea::Export, false}});
    // The root asks for a push through its own signal, as a real page would.
    emit root->openNewPageRequested(top);
    EXPECT_EQ(navigator.currentPage(), top);
    EXPECT_TRUE(backShown(navigator));
    EXPECT_EQ(shownTitle(navigator), "Top");
    EXPECT_EQ(shownButtons(navigator), std::vector<ContextArea::ItemType>{ContextArea::Export});

    // The root's title and row change while it is covered; after Back the new values show, so the
    // uncovered page is read afresh.
    root->pageTitle = "Root again";
    root->row = {{ContextArea::Delete, true}};
    navigator.scrollArea()->verticalScrollBar()->setValue(300);
    pressBack();
    // The popped page is still alive until deferred deletes run.
    ASSERT_TRUE(top) << "a popped page is deleted later, not at once";
    runDeferredDeletes();
    EXPECT_FALSE(top);
    EXPECT_EQ(navigator.currentPage(), root);
    EXPECT_FALSE(backShown(navigator));
    EXPECT_EQ(shownTitle(navigator), "Root again");
    EXPECT_EQ(shownButtons(navigator), std::vector<ContextArea::ItemType>{ContextArea::Delete});
    EXPECT_EQ(navigator.scrollArea()->verticalScrollBar()->value(), 0);

    // Back with one page left does nothing.
    pressBack();
    EXPECT_EQ(navigator.currentPage(), root);
}

TEST_F(PageNavigatorTest, SetRootPageDropsTheStackLater)
{
    QPointer<TestPage> top = new TestPage("Top", {});
    navigator.pushPage(top);
    navigator.scrollArea()->verticalScrollBar()->setValue(200);
    QPointer<TestPage> fresh = new TestPage("Fresh", {{ContextArea::View, true}});
    // setRootPage replaces the whole stack, but the old root and top page stay alive until
    // deferred deletes run.
    navigator.setRootPage(fresh);
    EXPECT_TRUE(root && top);
    runDeferredDeletes();
    EXPECT_FALSE(root);
    EXPECT_FALSE(top);
    EXPECT_EQ(navigator.pageCount(), 1);
    EXPECT_FALSE(backShown(navigator));
    EXPECT_EQ(shownTitle(navigator), "Fresh");
    EXPECT_EQ(shownButtons(navigator), std::vector<ContextArea::ItemType>{ContextArea::View});
    EXPECT_EQ(navigator.scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(PageNavigatorTest, CoveredPageIsSilentAndPressesReachOnlyTheTop)
{
    auto* top = new TestPage("Top", {{ContextArea::Copy, true}});
    navigator.pushPage(top);
    // Signals from the covered root are ignored: its buttons update shows nothing and its push
    // request adds no page.
    root->row = {{ContextArea::Delete, true}};
    emit root->buttonsUpdated();
    emit root->openNewPageRequested(new TestPage("Stray", {}));
    EXPECT_EQ(navigator.currentPage(), top);
    EXPECT_EQ(navigator.pageCount(), 2);
    EXPECT_EQ(shownButtons(navigator), std::vector<ContextArea::ItemType>{ContextArea::Copy});

    // A press reaches only the top page.
    press(ContextArea::Copy);
    EXPECT_TRUE(root->presses.empty());
    EXPECT_EQ(top->presses, std::vector<ContextArea::ItemType>{ContextArea::Copy});

    // The top page's own update is shown.
    top->row = {{ContextArea::Refresh, false}};
    emit top->buttonsUpdated();
    EXPECT_EQ(shownButtons(navigator), std::vector<ContextArea::ItemType>{ContextArea::Refresh});
}

TEST_F(PageNavigatorTest, RepeatedUncoveringLeavesOneLinkOfEachKind)
{
    // Two push and Back rounds uncover the root twice; one press, one read per update and one push
    // per request prove no duplicate connections remain.
    for (int round = 0; round < 2; ++round) {
        navigator.pushPage(new TestPage("Top", {}));
        pressBack();
    }
    runDeferredDeletes();

    press(ContextArea::Refresh);
    EXPECT_EQ(root->presses, std::vector<ContextArea::ItemType>{ContextArea::Refresh});

    // The counter is reset so only reads caused by the next update are counted.
    root->buttonReads = 0;
    emit root->buttonsUpdated();
    EXPECT_EQ(root->buttonReads, 1);

    auto* once = new TestPage("Once", {});
    emit root->openNewPageRequested(once);
    EXPECT_EQ(navigator.pageCount(), 2);
    EXPECT_EQ(once->buttonReads, 1) << "a second link would push the page again";
}

TEST_F(PageNavigatorTest, NullRootEmptiesTheStackAndKeepsTheContext)
{
    // A null root deletes the old stack later and leaves no current page, yet the context area
    // keeps the last title, and Back on an empty stack does nothing.
    navigator.setRootPage(nullptr);
    runDeferredDeletes();
    EXPECT_FALSE(root);
    EXPECT_EQ(navigator.currentPage(), nullptr);
    EXPECT_EQ(shownTitle(navigator), "Root");
    pressBack();
    EXPECT_EQ(navigator.pageCount(), 0);
}

TEST_F(PageNavigatorTest, MinimumWidthFollowsTheCurrentPageOnly)
{
    // The covered root is wider than the pushed page; a minimum width below 600 but at least 200
    // shows only the current page counts.
    root->setMinimumWidth(600);
    navigator.pushPage(new TestPage("Narrow", {}));
    const int width = navigator.scrollArea()->minimumSizeHint().width();
    EXPECT_LT(width, 600);
    EXPECT_GE(width, 200);
}

} // namespace
