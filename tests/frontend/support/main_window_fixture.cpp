/*
 * Drives the real main window for whole-window tests. SetUp writes the token sets with
 * zv-softtoken, runs the prepareTokens hook, then builds and shows the window, and returns once
 * the window lists as many tokens as the backend can read. Each of these steps stops the setup on
 * a fatal failure. The lookup helpers turn a label or serial into a listed token id and its tile,
 * the actions click as a user would, and the waits poll the window against deadlines. Every helper
 * dereferences window_, so it must be called only after SetUp has built the window.
 */
#include "tests/frontend/support/main_window_fixture.h"

#include "backend/backend_interface.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/normal_menu_choose.h"
#include "frontend/primitives/menu_item.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/token.h"
#include "frontend/primitives/token_list.h"
#include "tests/support/softtoken_tool.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <stdlib.h>

#include <algorithm>
#include <vector>

namespace MainWindowTest {

namespace fs = std::filesystem;

namespace {

// Picks the shown text by widget kind, most specific first: the project's label and button, then
// any Qt button or label, else the accessible name.
QString textOf(QWidget* widget)
{
    if (auto* label = qobject_cast<Primitives::Label*>(widget)) return label->text();
    if (auto* button = qobject_cast<Primitives::TextButton*>(widget)) return button->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    return widget->accessibleName();
}

} // namespace

// findChildren is recursive, so every descendant is searched in its order and the first match
// wins. inherits also accepts subclasses, so a base class name matches derived widgets.
QWidget* findWidgetWithText(QWidget* root, const char* className, const QString& text)
{
    if (root == nullptr) return nullptr;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->inherits(className) && (text.isEmpty() || textOf(child).contains(text))) return child;
    }
    return nullptr;
}

void click(QWidget* widget)
{
    // ASSERT_NE leaves only this helper, not the test, so the caller goes on after a null widget.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QCoreApplication::processEvents();
}

MainWindowFixture::MainWindowFixture() = default;

MainWindowFixture::~MainWindowFixture()
{
    // The window goes before its state folder does.
    window_.reset();
}

void MainWindowFixture::SetUp()
{
    for (const auto& set : tokenSets()) {
        tool(set);
        // tool fails through ASSERT, which returns only from tool, so the fatal failure is checked
        // here to stop before the later sets and the window.
        if (HasFatalFailure()) return;
    }
    prepareTokens();
    if (HasFatalFailure()) return;

    window_ = std::make_unique<MainWindow>();
    window_->resize(window_->minimumSize());
    window_->show();
    ASSERT_TRUE(window_->isBackendStarted()) << "the backend did not start (pcscd running? module on the library path?)";

    // This is the count the wait below waits for. For example, three tokens of which one throws on
    // getTokenInfo give readable 2, and SetUp waits until at least two are listed.
    std::size_t readable = 0;
    for (const Backend::Types::tid_t tid : Backend::getTokenList()) {
        try {
            Backend::getTokenInfo(tid);
            ++readable;
        } catch (const Backend::BackendInterfaceException&) {
            // Not listed by the window either.
        }
    }
    ASSERT_TRUE(waitUntil([&] { return window_->listedTokens().size() >= readable; }))
        << window_->listedTokens().size() << " of " << readable << " tokens listed";
    // Lets the panel and layout come to rest, so the test's first clicks and pictures see the
    // settled window.
    settle();
}

void MainWindowFixture::TearDown()
{
    destroyWindow();
}

void MainWindowFixture::destroyWindow()
{
    window_.reset();
}

void MainWindowFixture::tool(const std::vector<std::string>& args)
{
    // The message names args.front(), the subcommand, so args must hold at least one element.
    ASSERT_EQ(zv_support::runSofttokenTool(args), 0) << "zv-softtoken " << args.front() << " failed";
}

Backend::Types::tid_t MainWindowFixture::tokenWithLabel(const std::string& label)
{
    for (const Backend::Types::tid_t tid : window_->listedTokens()) {
        try {
            if (Backend::getTokenInfo(tid).label == label) return tid;
        } catch (const Backend::BackendInterfaceException&) {
        }
    }
    ADD_FAILURE() << "no listed token labelled " << label;
    // On no match the failure is added but the test goes on with this all-ones id, which tileOf
    // finds no tile for unless some listed token has that id.
    return ~Backend::Types::tid_t{0};
}

Backend::Types::tid_t MainWindowFixture::tokenWithSerial(std::uint64_t serial)
{
    for (const Backend::Types::tid_t tid : window_->listedTokens()) {
        try {
            if (Backend::getTokenInfo(tid).serialNumber == serial) return tid;
        } catch (const Backend::BackendInterfaceException&) {
        }
    }
    // std::hex prints the serial in hexadecimal.
    ADD_FAILURE() << "no listed token with serial " << std::hex << serial;
    return ~Backend::Types::tid_t{0};
}

Primitives::Token* MainWindowFixture::tileOf(Backend::Types::tid_t tid)
{
    // Only the first TokenList below the window is searched. The result is null both when there is
    // no list and when no tile has this id.
    auto* list = window_->findChild<Primitives::TokenList*>();
    if (list == nullptr) return nullptr;
    for (Primitives::Token* tile : list->tokens()) {
        if (tile->tid() == tid) return tile;
    }
    return nullptr;
}

void MainWindowFixture::selectToken(const std::string& label)
{
    const Backend::Types::tid_t tid = tokenWithLabel(label);
    Primitives::Token* tile = tileOf(tid);
    ASSERT_NE(tile, nullptr) << "no tile for " << label;
    // The tile takes no input while the panel slides in.
    settle();
    tile->click();
    // The click does not make the token current at once, so its effect is awaited.
    ASSERT_TRUE(waitUntil([&] { return window_->currentTokenId() == tid; })) << label << " did not become current";
}

void MainWindowFixture::chooseMenuEntry(Primitives::BaseMenuChoose::MenuEntry entry)
{
    // dynamic_cast yields null when the side menu is another kind of BaseMenuChoose, and the
    // ASSERT then reports it.
    auto* menu = dynamic_cast<Primitives::NormalMenuChoose*>(window_->sideMenu());
    ASSERT_NE(menu, nullptr) << "the current token has no full menu";
    Primitives::MenuItem* item = menu->menuItem(entry);
    ASSERT_NE(item, nullptr);
    item->click();
    QCoreApplication::processEvents();
}

Primitives::Dialog* MainWindowFixture::waitForDialog(std::chrono::milliseconds deadline)
{
    if (!waitUntil([&] { return window_->hostedDialog() != nullptr; }, deadline)) {
        ADD_FAILURE() << "no dialog was hosted";
        return nullptr;
    }
    // qobject_cast yields null, with no failure added, when the hosted widget is not a
    // Primitives::Dialog.
    return qobject_cast<Primitives::Dialog*>(window_->hostedDialog());
}

Primitives::MessageBox* MainWindowFixture::waitForMessageBox(std::chrono::milliseconds deadline)
{
    if (!waitUntil([&] { return window_->shownMessageBox() != nullptr; }, deadline)) {
        ADD_FAILURE() << "no message box was shown";
        return nullptr;
    }
    return window_->shownMessageBox();
}

bool MainWindowFixture::waitForListed(const std::vector<Backend::Types::tid_t>& expected,
                                      std::chrono::milliseconds deadline)
{
    const auto matches = [&] {
        const auto& listed = window_->listedTokens();
        // The four-iterator equal is false when the lengths differ, so extra, missing or reordered
        // tokens all keep the wait going. For example, listed {2,1} never matches expected {1,2}.
        return std::equal(listed.begin(), listed.end(), expected.begin(), expected.end());
    };
    return waitUntil(matches, deadline);
}

void MainWindowFixture::settle()
{
    FrontendTest::settle(*window_);
}

QString MainWindowFixture::saveScreenshot(const QString& name)
{
    return saveSettled(*window_, name);
}

} // namespace MainWindowTest
