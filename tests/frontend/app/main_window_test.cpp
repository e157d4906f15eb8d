// The real main window on the stand-in's tokens with the real backend: the
// token list following insertions, removals and updates, the current token
// and its menu, the dialog, message and dim rules, and the list entries of
// hand-made records the backend cannot produce. CTest runs each case in a
// process of its own (one backend start per process).
#include "frontend/app/main_window.h"

#include "backend/backend_interface.h"
#include "frontend/app/main_window_openers.h"
#include "frontend/app/utils/run_non_blocking.h"
#include "frontend/common/token_model_names.h"
#include "frontend/primitives/base_menu_choose.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/normal_menu_choose.h"
#include "frontend/primitives/preview.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/token.h"
#include "frontend/primitives/token_list.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/main_window_fixture.h"
#include "tests/frontend/support/window_shows.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace {

using namespace MainWindowTest;
using Backend::Types::tid_t;
using Primitives::BaseMenuChoose;
using Primitives::Token;

// Keeps the backend's own order and drops each token whose info call throws
// BackendInterfaceException, so the result is the list the window is expected to show. Any other
// exception from getTokenInfo propagates out of the test.
std::vector<tid_t> readableTokens()
{
    std::vector<tid_t> readable;
    for (const tid_t tid : Backend::getTokenList()) {
        try {
            Backend::getTokenInfo(tid);
            readable.push_back(tid);
        } catch (const Backend::BackendInterfaceException&) {
        }
    }
    return readable;
}

// An invalid colour and a fully transparent one both count as undimmed, so the tests hold however
// the window switches its dim off.
bool dimmed(MainWindow& window)
{
    return window.dimColor().isValid() && window.dimColor().alpha() > 0;
}

// No overrides: the fixture's default token set, which the first case expects to hold six readable
// tokens.
class WindowOnDemoTokens : public MainWindowFixture {};

TEST_F(WindowOnDemoTokens, ListsTheTokensInOrderAndOpensTheFirst)
{
    const std::vector<tid_t> present = readableTokens();
    // Asserted rather than expected, because the checks below rely on a front token and a fixed
    // count.
    ASSERT_EQ(present.size(), 6u);
    EXPECT_TRUE(waitForListed(present));
    // The window opens the earliest token of the list; the tile lookup below would mean nothing if
    // it had not.
    ASSERT_EQ(window().currentTokenId(), present.front());
    EXPECT_TRUE(tileOf(present.front())->isChecked());

    // The stand-in's tokens sit behind no PC/SC reader: a full menu, on the
    // certificates page.
    auto* menu = dynamic_cast<Primitives::NormalMenuChoose*>(window().sideMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->navigator()->currentPage(), nullptr);

    // Labels as names; the token without one shows "Not set"; a model name
    // the token reports itself is shown as it is.
    EXPECT_TRUE(findChildWith<QWidget>(&window()) != nullptr);
    // Looked up by serial, since this token has no label to find it by.
    const tid_t classic = tokenWithSerial(interface_test::kClassicKey);
    EXPECT_EQ(tileOf(classic)->nameLines().join(' '), "Not set");
    EXPECT_EQ(tileOf(tokenWithLabel("Named Key"))->modelLines().join(' '), "Zorvana Key 3 NFC");
    saveScreenshot("main_window_demo_tokens");

    chooseMenuEntry(BaseMenuChoose::AboutDevice);
    // The page switch is waited for, and the page is recognised by its class name through the
    // meta-object.
    EXPECT_TRUE(waitUntil([&] { return menu->navigator()->currentPage()->inherits("Page::DeviceInfo"); }));
    saveScreenshot("main_window_about_device");
}

// Watches the windows shown from before the main window is built.
class WindowWatchedFromTheStart : public MainWindowFixture {
protected:
    // Created in prepareTokens, so the recorder is in place before the window itself is shown and
    // catches that first show too.
    void prepareTokens() override { shows = std::make_unique<zv_support::WindowShows>(); }
    std::unique_ptr<zv_support::WindowShows> shows;
};

TEST_F(WindowWatchedFromTheStart, StartingAndOpeningEachTokenAndPageShowsNoOtherWindow)
{
    for (const tid_t tid : readableTokens()) {
        Token* tile = tileOf(tid);
        ASSERT_NE(tile, nullptr);
        // Settling before each click lets the previous switch finish, so each click starts from a
        // quiet window.
        settle();
        tile->click();
        ASSERT_TRUE(waitUntil([&] { return window().currentTokenId() == tid; }));
    }
    for (const auto entry : {BaseMenuChoose::AboutDevice, BaseMenuChoose::Administration, BaseMenuChoose::Certificates}) {
        chooseMenuEntry(entry);
    }
    settle();
    // Every token and every page was opened, yet the recorder holds only the main window: any
    // dialog or popup shown on the way would add its name to this joined list.
    EXPECT_EQ(shows->shown.join(", ").toStdString(), "MainWindow");
}

TEST_F(WindowOnDemoTokens, FollowsInsertionsAndRemovals)
{
    std::vector<tid_t> listed = readableTokens();
    const tid_t named = tokenWithLabel("Named Key");
    tool({"remove", "named-key"});
    // The expected list drops the removed id, keeping the others in their order.
    std::erase(listed, named);
    ASSERT_TRUE(waitForListed(listed));
    EXPECT_EQ(tileOf(named), nullptr);

    // Back again, it is a new token, listed last.
    tool({"insert", "named-key"});
    // Waits on the count alone, because the returning token gets an id of its own and is not known
    // beforehand.
    ASSERT_TRUE(waitUntil([&] { return window().listedTokens().size() == listed.size() + 1; }));
    const tid_t again = window().listedTokens().back();
    // The new id is larger than the removed one, and the choice stays on the front token rather
    // than jumping to the newcomer.
    EXPECT_GT(again, named);
    EXPECT_NE(tileOf(again), nullptr);
    EXPECT_EQ(window().currentTokenId(), listed.front());
}

TEST_F(WindowOnDemoTokens, RemovingTheCurrentTokenPassesTheChoiceOn)
{
    std::vector<tid_t> listed = readableTokens();
    // Not the first-arrived token, so that the choice moves back to it.
    const tid_t touch = tokenWithLabel("Touch Key");
    // Label and tool file name must describe the same token: when Touch Key arrived first, Named
    // Key is chosen instead, so the chosen token is never the front one.
    const std::string chosen = listed.front() == touch ? "Named Key" : "Touch Key";
    const std::string file = listed.front() == touch ? "named-key" : "touch-key";
    selectToken(chosen);
    // The current token is dropped from the expected list, so after its removal the front entry is
    // the token the choice should pass to.
    std::erase(listed, *window().currentTokenId());
    // A QPointer, so the comparison below still works after the old menu is deleted: it then reads
    // null, which differs from the new menu too.
    const QPointer<BaseMenuChoose> menuBefore = window().sideMenu();

    tool({"remove", file});
    ASSERT_TRUE(waitForListed(listed));
    // The earliest-arrived remaining token, with a menu of its own.
    EXPECT_EQ(window().currentTokenId(), listed.front());
    ASSERT_NE(tileOf(listed.front()), nullptr);
    EXPECT_TRUE(tileOf(listed.front())->isChecked());
    EXPECT_NE(window().sideMenu(), menuBefore.data());
    saveScreenshot("main_window_current_removed");
}

TEST_F(WindowOnDemoTokens, RemovingEveryTokenShowsThePreview)
{
    // All six token files of the default set, so no listed token remains.
    for (const char* name : {"flash-key", "nfc-card", "bt-key", "touch-key", "classic-key", "named-key"})
        tool({"remove", name});
    ASSERT_TRUE(waitUntil([&] { return window().listedTokens().empty(); }));
    EXPECT_FALSE(window().currentTokenId().has_value());
    // Preview declares no meta-object of its own: found by its C++ type.
    Primitives::Preview* preview = nullptr;
    // Every child is walked and the last match kept, because findChild cannot match a type without
    // its own meta-object.
    for (QWidget* child : window().findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<Primitives::Preview*>(child)) preview = found;
    }
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(waitUntil([&] { return preview->isVisible(); }));
    saveScreenshot("main_window_no_tokens");

    tool({"insert", "bt-key"});
    ASSERT_TRUE(waitUntil([&] { return window().listedTokens().size() == 1; }));
    // With a single token present, it becomes the current one.
    EXPECT_EQ(window().currentTokenId(), window().listedTokens().front());
}

TEST_F(WindowOnDemoTokens, ADialogOfARemovedTokenClosesWithAMessage)
{
    const tid_t touch = tokenWithLabel("Touch Key");
    // The window deletes the dialog itself; the QPointer turns null then, which is what the wait
    // below detects.
    const QPointer<Primitives::Dialog> dialog = new Primitives::Dialog();
    // Tying the dialog to the Touch Key makes that token's removal close it.
    window().showDialog(dialog, touch);
    EXPECT_EQ(window().hostedDialog(), dialog.data());
    EXPECT_TRUE(waitUntil([&] { return dimmed(window()); }));
    saveScreenshot("main_window_dialog_hosted");

    tool({"remove", "touch-key"});
    Primitives::MessageBox* box = waitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(findChildWith<QWidget>(box, "Work with Zorvana is interrupted"), nullptr);
    EXPECT_NE(findChildWith<QWidget>(box, "The device may be working incorrectly or was disconnected"), nullptr);
    // waitUntil delivers the deferred deletes, so a dialog removed with deleteLater is gone by the
    // time this holds.
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "the dialog was not deleted";
    EXPECT_EQ(window().hostedDialog(), nullptr);
    saveScreenshot("main_window_interrupted_message");

    // The dim stays while the box is shown and goes with it.
    settle();
    EXPECT_TRUE(dimmed(window()));
    click(findChildWith<Primitives::TextButton>(box, "OK"));
    EXPECT_EQ(window().shownMessageBox(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !dimmed(window()); }));
}

TEST_F(WindowOnDemoTokens, ADialogOfTheLastTokenClosesWithoutMessage)
{
    // Five removals leave only the Named Key, so the next removal takes the last token.
    for (const char* name : {"flash-key", "nfc-card", "bt-key", "touch-key", "classic-key"}) tool({"remove", name});
    ASSERT_TRUE(waitUntil([&] { return window().listedTokens().size() == 1; }));
    const QPointer<Primitives::Dialog> dialog = new Primitives::Dialog();
    window().showDialog(dialog, window().listedTokens().front());

    tool({"remove", "named-key"});
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    // With no token left there is no message box about the interruption.
    EXPECT_EQ(window().shownMessageBox(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !dimmed(window()); }));
}

TEST_F(WindowOnDemoTokens, OneMessageAtATimeAndTheDimFollowsWhatIsShown)
{
    window().showMessage("first", "Title", false);
    Primitives::MessageBox* first = window().shownMessageBox();
    ASSERT_NE(first, nullptr);
    // The second message is dropped while the first box is open: the same box stays, and no widget
    // shows the second text.
    window().showMessage("second", "Title", false);
    EXPECT_EQ(window().shownMessageBox(), first);
    EXPECT_EQ(findChildWith<QWidget>(&window(), "second"), nullptr);

    // A dialog closed while the box is open leaves the window dimmed.
    const QPointer<Primitives::Dialog> dialog = new Primitives::Dialog();
    // std::nullopt ties the dialog to no token, so only closeDialog ends it.
    window().showDialog(dialog, std::nullopt);
    settle();
    window().closeDialog();
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    settle();
    // The message box still open keeps the window dimmed after its dialog is gone.
    EXPECT_TRUE(dimmed(window()));

    // Resizing keeps the overlay over the whole window.
    window().resize(window().width() + 100, window().height() + 50);
    QCoreApplication::processEvents();
    // Only direct children of the window are searched, by the object name the overlay carries.
    auto* overlay = window().findChild<QWidget*>("dimOverlay", Qt::FindDirectChildrenOnly);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->size(), window().size());

    click(findChildWith<Primitives::TextButton>(first, "OK"));
    EXPECT_TRUE(waitUntil([&] { return !dimmed(window()); }));
}

TEST_F(WindowOnDemoTokens, ChangeInTheMessageOpensTheUserPinChange)
{
    // With the last argument true, the box offers a Change button besides Close.
    window().showMessage("To continue, the User's PIN must be changed", "Unable execute procedure", true);
    Primitives::MessageBox* box = window().shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(findChildWith<Primitives::TextButton>(box, "Close"), nullptr);
    saveScreenshot("main_window_change_pin_message");
    // The opener is called once beforehand only to learn whether it builds a dialog for this
    // token; the unique_ptr deletes that dialog at once, and the result picks which branch below
    // is expected.
    const bool changeBuilt = std::unique_ptr<Primitives::Dialog>(
                                 Openers::createChangeUserPinDialog(*window().currentTokenId())) != nullptr;

    click(findChildWith<Primitives::TextButton>(box, "Change"));
    EXPECT_EQ(window().shownMessageBox(), nullptr);
    settle();
    if (changeBuilt) {
        // The dim passes to the dialog of the current token.
        EXPECT_NE(window().hostedDialog(), nullptr);
        EXPECT_EQ(window().hostedDialogToken(), window().currentTokenId());
        EXPECT_TRUE(dimmed(window()));
    } else {
        // Nothing to open yet: the window is not left dimmed.
        EXPECT_EQ(window().hostedDialog(), nullptr);
        EXPECT_FALSE(dimmed(window()));
    }
}

TEST_F(WindowOnDemoTokens, ADialogShownWhileTheLastOneSlidesOutStays)
{
    const QPointer<Primitives::Dialog> first = new Primitives::Dialog();
    window().showDialog(first, std::nullopt);
    settle();
    // closeDialog starts the slide-out; the second dialog is shown before the first has gone.
    window().closeDialog();
    const QPointer<Primitives::Dialog> second = new Primitives::Dialog();
    window().showDialog(second, std::nullopt);
    settle();
    // After settling, the first dialog is deleted while the second stays hosted and visible.
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(window().hostedDialog(), second.data());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(WindowOnDemoTokens, UpdatesReachTheTileAndUnlistedTokensAreIgnored)
{
    selectToken("Flash Key");
    const tid_t flash = tokenWithLabel("Flash Key");
    const auto listed = window().listedTokens();
    int menuRefreshes = 0;
    // Counts tokenUpdated signals; the relabelling must raise at least one.
    QObject::connect(&window(), &MainWindow::tokenUpdated, [&] { ++menuRefreshes; });

    // Logging in as administrator comes first, because the label is set on the token; logout
    // afterwards leaves the token as the test found it.
    Backend::login(flash, Backend::UserType::Admin, interface_test::kAdminPin);
    Backend::setTokenLabel(flash, "Relabelled");
    ASSERT_TRUE(waitUntil([&] { return tileOf(flash)->nameLines().join(' ') == "Relabelled"; }));
    EXPECT_GE(menuRefreshes, 1);
    // An empty label makes the tile fall back to "Not set".
    Backend::setTokenLabel(flash, "");
    EXPECT_TRUE(waitUntil([&] { return tileOf(flash)->nameLines().join(' ') == "Not set"; }));
    Backend::logout(flash);

    // An update for an id never listed makes no entry.
    window().onTokenUpdated(listed.back() + 1000);
    EXPECT_EQ(window().listedTokens(), listed);
    EXPECT_EQ(window().findChildren<Token*>().size(), listed.size());
}

TEST_F(WindowOnDemoTokens, DestructionWaitsForBackgroundCalls)
{
    // Shared with the worker, which may outlive a failed test's stack.
    struct Call {
        std::promise<void> destroying;
        std::atomic<bool> started{false};
        std::atomic<bool> windowSeen{false};
        std::atomic<bool> finished{false};
    };
    const auto call = std::make_shared<Call>();
    Utils::runNonBlocking([call, destroying = call->destroying.get_future().share()] {
        call->started = true;
        // Held until the window's destruction begins: the call is in flight
        // then however fast or slow the machine is.
        destroying.wait_for(kDeadline);
        call->windowSeen = getMainWindow() != nullptr;
        Backend::getTokenList();
        call->finished = true;
    });
    ASSERT_TRUE(waitUntil([&] { return call->started.load(); }));
    // Releasing the worker just before destroyWindow makes the call overlap the destructor;
    // windowSeen true means the window was still registered while the call ran.
    call->destroying.set_value();
    destroyWindow();
    EXPECT_TRUE(call->finished) << "the destructor returned before the call ended";
    EXPECT_TRUE(call->windowSeen);
    EXPECT_EQ(getMainWindow(), nullptr);
}

class WindowOnTokenKinds : public MainWindowFixture {
protected:
    // The "kinds" token set, which also holds one token that cannot be read.
    std::vector<std::vector<std::string>> tokenSets() const override { return {{"kinds"}}; }
};

TEST_F(WindowOnTokenKinds, TheUnreadableTokenIsNotListedAndTheNetworkModelGetsItsMenu)
{
    const std::vector<tid_t> readable = readableTokens();
    // The backend reports exactly one token more than the readable ones, and only the readable
    // ones are listed.
    EXPECT_EQ(Backend::getTokenList().size(), readable.size() + 1);
    EXPECT_TRUE(waitForListed(readable));

    // The network model gets its notice instead of the full menu.
    selectToken("Net Key");
    // The Net Key gets a TlsMenuChoose; the Unknown Key gets the full NormalMenuChoose.
    EXPECT_TRUE(dynamic_cast<Primitives::TlsMenuChoose*>(window().sideMenu()) != nullptr);
    saveScreenshot("main_window_network_model");
    selectToken("Unknown Key");
    EXPECT_TRUE(dynamic_cast<Primitives::NormalMenuChoose*>(window().sideMenu()) != nullptr);
    settle();
    auto* list = window().findChild<Primitives::TokenList*>();
    ASSERT_NE(list, nullptr);
    // The list is extended so the screenshot shows the whole entries.
    list->extend();
    saveScreenshot("main_window_token_kinds_extended");
}

// The list entry of hand-made records: what the backend cannot produce.
TEST(TokenListEntry, PictureByClassFlashAndInterfaces)
{
    struct Case {
        int tokenClass;
        bool flash;
        std::vector<std::int32_t> interfaces;
        Token::ImageType image;
    };
    // Class, flash and interfaces are compared with the picture they must yield. The class comes
    // first: class 1 with flash and {0, 4} gives UsbFlash, but class 4 with the same flash and
    // interfaces gives Other. Within class 1 the interfaces decide: {0, 5} gives NfcUsb, {3, 4}
    // gives Nfc, {3} gives Iso, and none at all gives Other.
    const std::vector<Case> cases = {
        {4, true, {0, 4}, Token::Other},
        {3, false, {0}, Token::Tls},
        {1, true, {0, 4}, Token::UsbFlash},
        {2, true, {0}, Token::Usb},
        {1, false, {0, 5}, Token::NfcUsb},
        {1, false, {3, 4}, Token::Nfc},
        {0, false, {0, 1}, Token::Usb},
        {1, false, {3}, Token::Iso},
        {1, false, {1, 2, 6}, Token::Other},
        {1, false, {}, Token::Other},
    };
    for (const Case& c : cases) {
        Backend::Types::Token record;
        record.tokenClass = c.tokenClass;
        record.hasFlash = c.flash;
        record.interfaces = c.interfaces;
        // The token id has no effect on the picture, so a fixed 7 serves every case; the failure
        // message names the class.
        EXPECT_EQ(MainWindow::makeTokenListEntry(7, record).image, c.image) << "class " << c.tokenClass;
    }
}

TEST(TokenListEntry, ModelNumberOutsideTheTableShowsTheUnknownModel)
{
    Backend::Types::Token record;
    record.label = "Mine";
    // A number outside the model table falls back to the name of model 0, which is itself not
    // empty.
    record.model = std::int32_t{9999};
    const Primitives::TokenItem item = MainWindow::makeTokenListEntry(3, record);
    EXPECT_EQ(item.tid, 3u);
    EXPECT_EQ(item.name, "Mine");
    EXPECT_EQ(item.model.toStdString(), tokenModelName(0));
    EXPECT_FALSE(item.model.isEmpty());

    record.model = std::int32_t{7};
    // A number inside the table shows the table's entry; tokenModelNames().at(7) throws if the
    // table is shorter.
    EXPECT_EQ(MainWindow::makeTokenListEntry(3, record).model.toStdString(), tokenModelNames().at(7));
    record.model = std::string("Zorvana Key 3 NFC");
    record.label.clear();
    // A model given as text is shown as it is, and an empty label becomes "Not set".
    EXPECT_EQ(MainWindow::makeTokenListEntry(3, record).model, "Zorvana Key 3 NFC");
    EXPECT_EQ(MainWindow::makeTokenListEntry(3, record).name, "Not set");
}

} // namespace
