// The settings and about dialogs on the real backend over the stand-in, with
// HOME in the test's own folder: each change reaches the settings (and the
// settings file only while control mode is to be restored), the page follows
// the stored values, a refused change is reported, and the about dialog
// shows its page. CTest runs each case in a process of its own.
#include "frontend/app/about_program_dialog.h"
#include "frontend/app/settings_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/primitives/about_program_page.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/settings_page.h"
#include "frontend/primitives/status_dialog_page.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/demo_backend.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace interface_test;

[[maybe_unused]] testing::Environment* const environment = FrontendTest::addDemoBackend();

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every case starts with control mode off and not restored.
        if (Backend::isGodMode()) Backend::disableGodMode();
        Backend::setGodModeRestored(false);
        dialog = std::make_unique<SettingsDialog>();
    }

    Primitives::SettingsPage* page() { return dialog->findChild<Primitives::SettingsPage*>(); }
    // The switch and check box the page shows now (older contents deleted first).
    Primitives::OptionSwitch* toggle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto found = page()->findChildren<Primitives::OptionSwitch*>();
        return found.size() == 1 ? found.front() : nullptr;
    }
    Primitives::CheckBox* restore()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto found = page()->findChildren<Primitives::CheckBox*>();
        return found.size() == 1 ? found.front() : nullptr;
    }
    static nlohmann::json settingsFile() { return readJson(FrontendTest::DemoBackend::folders().settingsFile()); }
    static bool settingsFileExists() { return std::filesystem::exists(FrontendTest::DemoBackend::folders().settingsFile()); }

    std::unique_ptr<SettingsDialog> dialog;
};

TEST_F(SettingsDialogTest, ControlModeForThisRunThenSavedAsDefault)
{
    ASSERT_NE(toggle(), nullptr);
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_EQ(restore(), nullptr);

    toggle()->click();
    EXPECT_TRUE(Backend::isGodMode());
    EXPECT_FALSE(Backend::isGodModeRestored());
    EXPECT_TRUE(!settingsFileExists() || settingsFile().value("control_mode", false) == false)
        << "for this run only: the file does not say on";
    ASSERT_NE(restore(), nullptr) << "the page was rebuilt for control mode";
    EXPECT_FALSE(restore()->isChecked());
    EXPECT_TRUE(toggle()->isChecked());

    restore()->click();
    EXPECT_TRUE(Backend::isGodModeRestored());
    EXPECT_EQ(settingsFile(), (nlohmann::json{{"restore_state", true}, {"control_mode", true}}));
}

TEST_F(SettingsDialogTest, SwitchingOffClearsTheRestoreFlag)
{
    Backend::enableGodMode("");
    Backend::setGodModeRestored(true);
    SettingsDialog opened;
    auto* openedPage = opened.findChild<Primitives::SettingsPage*>();
    ASSERT_NE(openedPage, nullptr);
    auto* box = openedPage->findChild<Primitives::CheckBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());

    openedPage->findChild<Primitives::OptionSwitch*>()->click();
    EXPECT_FALSE(Backend::isGodMode());
    EXPECT_FALSE(Backend::isGodModeRestored());
    EXPECT_EQ(settingsFile(), (nlohmann::json{{"restore_state", false}, {"control_mode", false}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openedPage->findChild<Primitives::CheckBox*>(), nullptr);

    openedPage->findChild<Primitives::OptionSwitch*>()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    box = openedPage->findChild<Primitives::CheckBox*>();
    ASSERT_NE(box, nullptr) << "back with control mode";
    EXPECT_FALSE(box->isChecked()) << "and unchecked";
}

TEST_F(SettingsDialogTest, RefusedChangeIsReportedAndThePageShowsTheStoredValues)
{
    // A settings password makes switching on with the empty one fail.
    Backend::changeSettingsPassword("", "secret");
    QSignalSpy closed(dialog.get(), &Primitives::Dialog::closeRequested);
    toggle()->click();
    Backend::changeSettingsPassword("secret", "");

    EXPECT_FALSE(Backend::isGodMode());
    auto* status = dynamic_cast<Primitives::StatusDialogPage*>(dialog->overlay());
    ASSERT_NE(status, nullptr) << "a warning covers the page";
    QStringList texts;
    for (const auto* label : status->findChildren<Primitives::Label*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Unknown error")) << texts.join(" | ").toStdString();
    EXPECT_FALSE(toggle()->isChecked()) << "the page shows control mode off again";
    EXPECT_EQ(restore(), nullptr);
    EXPECT_EQ(closed.count(), 0);
}

TEST(AboutProgramDialogTest, ShowsTheAboutPage)
{
    AboutProgramDialog dialog;
    EXPECT_EQ(dialog.pageCount(), 1);
    EXPECT_NE(dynamic_cast<Primitives::AboutProgramPage*>(dialog.currentPage()), nullptr);
}

} // namespace
