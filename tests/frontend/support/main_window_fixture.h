// The real main window on the token-module stand-in with the real backend,
// for tests through the whole window. Each test gets a private stand-in state
// folder and HOME (ZV_SOFTTOKEN_DIR, HOME) written by `zv-softtoken demo` (or
// the sets tokenSets() names); the stand-in module is found by bare name on
// the library path as the program finds it, and pcscd is the one the test
// command runs. The window is built under the offscreen platform and SetUp
// returns once every token with readable information is listed.
//
// A process can start the backend only once: register the test program with
// zv_add_qt_test (CTest runs each case in a process of its own) and build one
// window per test.
//
// Every wait has a deadline and fails the test when it passes (ui_wait.h).
#pragma once

#include "backend/types.h"
#include "tests/backend/interface/interface_support.h"
#include "frontend/app/main_window.h"
#include "frontend/primitives/base_menu_choose.h"
#include "tests/frontend/support/ui_wait.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Primitives {
class Dialog;
class MessageBox;
class Token;
} // namespace Primitives

namespace MainWindowTest {

// waitUntil, kDeadline, settle and the rest of the shared window-test support.
using namespace FrontendTest;

// The first visible-or-not child of `root` of type W whose text (a button's
// text, a label's text, or the widget's accessible name) contains `text`;
// an empty `text` matches any. Null when none. W must declare Q_OBJECT (the
// match is by meta-object class name).
QWidget* findWidgetWithText(QWidget* root, const char* className, const QString& text);
template <typename W>
W* findChildWith(QWidget* root, const QString& text = {})
{
    return static_cast<W*>(findWidgetWithText(root, W::staticMetaObject.className(), text));
}

// A user's click: press and release inside the widget, then the events it
// caused are processed.
void click(QWidget* widget);

class MainWindowFixture : public testing::Test {
protected:
    MainWindowFixture();
    ~MainWindowFixture() override;

    void SetUp() override;
    void TearDown() override;

    // The zv-softtoken commands that fill the state folder before the window
    // is built; the demo set by default.
    virtual std::vector<std::vector<std::string>> tokenSets() const { return {{"demo"}}; }
    // Runs before the window is built, after the token sets are written.
    virtual void prepareTokens() {}

    MainWindow& window() { return *window_; }
    const std::filesystem::path& stateFolder() const { return folders_.state(); }
    const std::filesystem::path& home() const { return folders_.home(); }

    // Runs zv-softtoken on this test's state folder; fails the test on error.
    void tool(const std::vector<std::string>& args);
    // Stops the backend and destroys the window (also done by TearDown).
    void destroyWindow();

    // The listed token whose label (or serial number) is this; fails when none.
    Backend::Types::tid_t tokenWithLabel(const std::string& label);
    Backend::Types::tid_t tokenWithSerial(std::uint64_t serial);
    // The token's tile in the token list; null when it has none.
    Primitives::Token* tileOf(Backend::Types::tid_t tid);
    // Clicks the token's tile and waits until it is the current token.
    void selectToken(const std::string& label);
    // Clicks the entry in the current token's full menu; fails when the
    // current menu has no such entry.
    void chooseMenuEntry(Primitives::BaseMenuChoose::MenuEntry entry);

    // Wait for the window to host a dialog / show a message box; null (and
    // a failed test) when the deadline passes.
    Primitives::Dialog* waitForDialog(std::chrono::milliseconds deadline = kDeadline);
    Primitives::MessageBox* waitForMessageBox(std::chrono::milliseconds deadline = kDeadline);
    // Waits until the listed tokens are `expected`, in this order.
    bool waitForListed(const std::vector<Backend::Types::tid_t>& expected, std::chrono::milliseconds deadline = kDeadline);
    // Lets running animations end (the slide of the side panel, the dim, the
    // content swap) and the layout come to rest, so that a picture shows the
    // settled window (FrontendTest::settle of the window).
    void settle();

    // Saves the settled window as <build>/screenshots/<name>.png; returns the path.
    QString saveScreenshot(const QString& name);

private:
    // This test's stand-in state folder and HOME, made and set first.
    interface_test::Folders folders_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace MainWindowTest
