// The side menus of the chosen token: the kind the factory picks, the login
// lines, the help link, the serial copy and the item check.
#include "frontend/primitives/base_menu_choose.h"
#include "frontend/primitives/copy_button_without_text.h"
#include "frontend/primitives/help_links.h"
#include "frontend/primitives/login_info.h"
#include "frontend/primitives/menu_item.h"
#include "frontend/primitives/normal_menu_choose.h"
#include "frontend/primitives/opacity_animation.h"
#include "tests/frontend/support/qt_test_env.h"
#include "tests/frontend/support/ui_wait.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Primitives::BaseMenuChoose;
using Primitives::LoginInfo;
using Primitives::NormalMenuChoose;
using Primitives::TokenMenuInfo;
using Primitives::TokenMenuState;

// A token with neither broken nor unsupported set, so the factory builds the normal menu for it;
// the serial here is what the copy test expects on the clipboard.
TokenMenuInfo usableToken()
{
    TokenMenuInfo info;
    info.modelName = "Zorvana VPX 3.0";
    info.serialNumber = "0123456789";
    info.totalMemoryKb = 64;
    info.state.freeMemoryKb = 40;
    return info;
}

// A page that only has a title.
class TitledPage : public Primitives::PageNavigator::Page {
public:
    QString title() const override { return "Shown"; }
    std::list<Primitives::ContextArea::Button> buttons() const override { return {}; }
    void onButtonPressed(Primitives::ContextArea::ItemType) override {}
};

// Catches the URLs the menu opens instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The handler is found by the slot's name string, so open must stay a slot with that name; the
    // destructor removes it so no later test sends URLs to a deleted object.
    UrlCatcher() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("https"); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(MenuFactory, PicksTheKindBrokenFirst)
{
    struct Case {
        bool broken;
        bool unsupported;
        const char* kind;
    };
    // Broken wins over unsupported, unsupported alone gives the TLS kind, and only a token with
    // neither flag gets the normal menu; the kind strings are only failure messages.
    for (const Case& c : {Case{true, true, "Primitives::BrokenMenuChoose"},
                          Case{true, false, "Primitives::BrokenMenuChoose"},
                          Case{false, true, "Primitives::TlsMenuChoose"},
                          Case{false, false, "Primitives::NormalMenuChoose"}}) {
        TokenMenuInfo info = usableToken();
        info.broken = c.broken;
        info.unsupported = c.unsupported;
        std::unique_ptr<BaseMenuChoose> menu(BaseMenuChoose::create(info));
        const bool normal = dynamic_cast<NormalMenuChoose*>(menu.get()) != nullptr;
        EXPECT_EQ(normal, !c.broken && !c.unsupported) << c.kind;
        // Only the normal menu starts on Certificates; both notice menus start on None.
        EXPECT_EQ(menu->initialEntry(), normal ? BaseMenuChoose::Certificates : BaseMenuChoose::None) << c.kind;
        if (!normal) {
            const bool brokenKind = dynamic_cast<Primitives::BrokenMenuChoose*>(menu.get()) != nullptr;
            EXPECT_EQ(brokenKind, c.broken) << c.kind;
            // The notices ignore the driving calls.
            QPointer<TitledPage> page = new TitledPage();
            page->setParent(menu.get());
            menu->updateState({});
            menu->showPage(page, BaseMenuChoose::AboutDevice);
            menu->clearPage();
            EXPECT_TRUE(page);
        }
    }
}

class MenuNormalTest : public testing::Test {
protected:
    MenuNormalTest()
    {
        // The menu is shown at a real size so its fade animations and geometry actually run.
        menu.resize(1000, 700);
        menu.show();
    }

    LoginInfo* line(int kind) { return menu.loginLine(kind); }
    // A login line counts as fading while its fade animation is in the Running state.
    bool running(int kind) { return line(kind)->fade()->state() == QAbstractAnimation::Running; }

    NormalMenuChoose menu{usableToken()};
};

TEST_F(MenuNormalTest, LoginLinesFollowTheState)
{
    // Before the first updateState none of the four login lines is visible.
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_TRUE(line(kind)->isHidden()) << kind;
    EXPECT_EQ(menu.menuColumn()->width(), 264);

    TokenMenuState admin;
    // loggedInAs 1 shows the admin line with a fade in; the user line stays hidden and idle.
    admin.loggedInAs = 1;
    menu.updateState(admin);
    EXPECT_FALSE(line(LoginInfo::AdminLoggedIn)->isHidden());
    EXPECT_TRUE(running(LoginInfo::AdminLoggedIn));
    EXPECT_TRUE(line(LoginInfo::UserLoggedIn)->isHidden());
    EXPECT_FALSE(running(LoginInfo::UserLoggedIn));

    // The same state again starts nothing new.
    line(LoginInfo::AdminLoggedIn)->fade()->setCurrentTime(200);
    EXPECT_FALSE(running(LoginInfo::AdminLoggedIn));
    menu.updateState(admin);
    EXPECT_FALSE(running(LoginInfo::AdminLoggedIn));

    TokenMenuState user;
    user.loggedInAs = 0;
    user.cspMissing = true;
    // Switching to a user login runs the admin line's fade backward to hide it and fades the user
    // line in; the CryptoPro line for cspMissing appears at once with no fade.
    menu.updateState(user);
    EXPECT_TRUE(running(LoginInfo::AdminLoggedIn));
    EXPECT_EQ(line(LoginInfo::AdminLoggedIn)->fade()->direction(), QAbstractAnimation::Backward);
    EXPECT_TRUE(running(LoginInfo::UserLoggedIn));
    EXPECT_FALSE(line(LoginInfo::InstallCryptoPro)->isHidden()) << "shown at once";
    EXPECT_FALSE(running(LoginInfo::InstallCryptoPro));
    // The fades take 200 ms; a busy machine may need longer to run them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return line(LoginInfo::AdminLoggedIn)->isHidden(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running(LoginInfo::UserLoggedIn); }, 5000));
    EXPECT_FALSE(line(LoginInfo::UserLoggedIn)->isHidden());

    // A default state clears cspMissing and with it the CryptoPro line.
    menu.updateState({});
    EXPECT_TRUE(line(LoginInfo::InstallCryptoPro)->isHidden());
    TestEnv::saveScreenshot(menu, "side_menu_fading");
}

TEST_F(MenuNormalTest, CryptoProLineOpensTheHelpLinkWithoutLogout)
{
    TokenMenuState state;
    state.cspMissing = true;
    menu.updateState(state);
    // The catcher is made after the line is shown and before the click, so the one URL it records
    // is the help link.
    UrlCatcher catcher;
    QSignalSpy logouts(&menu, &BaseMenuChoose::logout);
    line(LoginInfo::InstallCryptoPro)->click();
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.front(), Primitives::cryptoProHelpLink());
    EXPECT_EQ(catcher.opened.front().path(), "/display/KB/CU1001");
    EXPECT_EQ(catcher.opened.front().query(), "from=zcc_cryptopro_not_found");
    EXPECT_EQ(logouts.count(), 0);

    QSignalSpy pinRequests(&menu, &BaseMenuChoose::changePinRequest);
    // The user line's click asks for a logout and the change-PIN line asks for a PIN change, one
    // signal each.
    line(LoginInfo::UserLoggedIn)->click();
    line(LoginInfo::ChangeUserPin)->click();
    EXPECT_EQ(logouts.count(), 1);
    EXPECT_EQ(pinRequests.count(), 1);
}

TEST_F(MenuNormalTest, CopiesTheSerialGivenAtConstruction)
{
    TokenMenuState state;
    state.freeMemoryKb = 10;
    menu.updateState(state);
    // The button has no meta-object of its own, so findChild cannot tell it.
    Primitives::CopyButtonWithoutText* copy = nullptr;
    for (auto* button : menu.findChildren<QAbstractButton*>())
        if (auto* found = dynamic_cast<Primitives::CopyButtonWithoutText*>(button))
            copy = found;
    ASSERT_NE(copy, nullptr);
    // Clearing first makes sure the text read back came from this click and not an earlier test.
    QApplication::clipboard()->clear();
    copy->click();
    // updateState changed only the free memory, yet the copy still gives the serial passed when
    // the menu was built.
    EXPECT_EQ(QApplication::clipboard()->text(), "0123456789");
}

TEST_F(MenuNormalTest, ShowPageChecksTheItemAndRootsThePage)
{
    QSignalSpy chosen(&menu, &BaseMenuChoose::itemChoosen);
    menu.menuItem(BaseMenuChoose::Administration)->click();
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries the entry as a MenuEntry value, so it must be registered with the
    // meta-type system to be read back.
    EXPECT_EQ(chosen.front().front().value<BaseMenuChoose::MenuEntry>(), BaseMenuChoose::Administration);

    auto* page = new TitledPage();
    // showPage checks only the item it is given, unchecking Administration, which the click above
    // had checked.
    menu.showPage(page, BaseMenuChoose::AboutDevice);
    EXPECT_TRUE(menu.menuItem(BaseMenuChoose::AboutDevice)->isChecked());
    EXPECT_FALSE(menu.menuItem(BaseMenuChoose::Certificates)->isChecked());
    EXPECT_FALSE(menu.menuItem(BaseMenuChoose::Administration)->isChecked());
    EXPECT_EQ(menu.navigator()->currentPage(), page);
    // The page becomes the navigator's only page, the root of its stack.
    EXPECT_EQ(menu.navigator()->pageCount(), 1);
    EXPECT_EQ(menu.menuItem(BaseMenuChoose::AboutDevice)->state(), 1);

    TokenMenuState state;
    state.loggedInAs = 0;
    state.mustChangeUserPin = true;
    state.freeMemoryKb = 40;
    // The state changes while a page is shown; the screenshot waits for the clicked item to finish
    // its transitions.
    menu.updateState(state);
    // The item clicked before runs to checked and back.
    FrontendTest::saveSettled(menu, "side_menu_normal");

    // clearPage leaves the navigator with no current page.
    menu.clearPage();
    EXPECT_EQ(menu.navigator()->currentPage(), nullptr);
}

TEST(MenuItemEntries, UnknownEntryThrows)
{
    // Only the known entries exist; index 5 throws, index 2 is Administration with its fixed 215
    // by 44 size.
    EXPECT_THROW(Primitives::MenuItem(5), std::out_of_range);
    Primitives::MenuItem item(2);
    EXPECT_EQ(item.text(), "Administration");
    EXPECT_EQ(item.size(), QSize(215, 44));
}

TEST(MenuNotices, Screenshots)
{
    std::vector<QImage> pictures;
    for (bool broken : {false, true}) {
        TokenMenuInfo info = usableToken();
        info.broken = broken;
        // Exactly one of the two flags is set in each pass, so the passes give the broken and the
        // unsupported notice.
        info.unsupported = !broken;
        std::unique_ptr<BaseMenuChoose> menu(BaseMenuChoose::create(info));
        menu->resize(700, 500);
        menu->show();
        const QString path = FrontendTest::saveSettled(*menu, broken ? "side_menu_broken" : "side_menu_unsupported");
        EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
        // The saved file is read back to check that it is a real picture of the whole menu.
        pictures.emplace_back(path);
        EXPECT_EQ(pictures.back().size(), menu->size()) << path.toStdString() << " holds the menu";
    }
    // Equal pictures would mean both notices drew the same content.
    EXPECT_NE(pictures[0], pictures[1]) << "each notice shows its own text";
}

} // namespace

#include "side_menu_test.moc"
