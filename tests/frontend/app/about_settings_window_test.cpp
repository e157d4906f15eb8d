// Settings and About through the real main window on the stand-in's demo
// tokens: control mode switched on and kept as the default survives a restart
// of the program (a second process on the same settings file), and the about
// dialog's links open the written addresses through a caught URL handler.
// CTest runs each case in a process of its own (one backend start each).
#include "frontend/app/about_program_dialog.h"
#include "frontend/app/main_window.h"
#include "frontend/app/settings_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/url_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/app/app_header_of.h"
#include "tests/frontend/support/main_window_fixture.h"
#include "tests/frontend/support/url_catcher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace MainWindowTest;
namespace fs = std::filesystem;

// Set for the restarted program: the settings file the first run left.
constexpr char kRestartSettingsVariable[] = "ZV_TEST_RESTART_SETTINGS";

fs::path settingsFileIn(const fs::path& home)
{
    return home / ".config" / "zvcontrolcenter" / "config.json";
}

class SettingsAndAbout : public MainWindowFixture {
protected:
    // The restarted program starts on the settings file of the first run.
    void prepareTokens() override
    {
        if (const char* settings = std::getenv(kRestartSettingsVariable)) {
            fs::create_directories(settingsFileIn(home()).parent_path());
            fs::copy_file(settings, settingsFileIn(home()));
        }
    }

    Primitives::AppHeader* header() { return appHeaderOf(window()); }

    // Clicks the header's Settings button and returns the hosted dialog.
    SettingsDialog* openSettings()
    {
        if (header() == nullptr) return nullptr;
        click(header()->settingsButton);
        auto* dialog = dynamic_cast<SettingsDialog*>(waitForDialog());
        settle();
        return dialog;
    }
    // The dialog's switch and check box as shown now.
    template <typename W>
    W* shown(QWidget* dialog)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog->findChild<W*>();
    }
};

TEST_F(SettingsAndAbout, ControlModeSwitchedOnAndKeptStaysOnAfterARestart)
{
    ASSERT_FALSE(Backend::isGodMode());
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(shown<Primitives::OptionSwitch>(dialog), nullptr);
    EXPECT_EQ(shown<Primitives::CheckBox>(dialog), nullptr);

    click(shown<Primitives::OptionSwitch>(dialog));
    EXPECT_TRUE(Backend::isGodMode());
    EXPECT_TRUE(header()->noteText().contains("Control mode enabled")) << header()->noteText().toStdString();
    ASSERT_NE(shown<Primitives::CheckBox>(dialog), nullptr);
    click(shown<Primitives::CheckBox>(dialog));
    EXPECT_TRUE(Backend::isGodModeRestored());
    EXPECT_EQ(interface_test::readJson(settingsFileIn(home())),
              (nlohmann::json{{"restore_state", true}, {"control_mode", true}}));

    // The window and the backend go; the program starts again on this file.
    const fs::path kept = home().parent_path() / "kept-config.json";
    fs::copy_file(settingsFileIn(home()), kept);
    destroyWindow();

    QProcess restarted;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kRestartSettingsVariable, QString::fromStdString(kept.string()));
    restarted.setProcessEnvironment(environment);
    restarted.setProcessChannelMode(QProcess::MergedChannels);
    restarted.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SettingsAndAbout.RestartedProgramStartsInControlMode"});
    ASSERT_TRUE(restarted.waitForFinished(60000));
    const QString output = QString::fromUtf8(restarted.readAll());
    EXPECT_EQ(restarted.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains("SKIPPED")) << output.toStdString();
}

// The second run of the test above; skipped when CTest runs it on its own.
TEST_F(SettingsAndAbout, RestartedProgramStartsInControlMode)
{
    if (std::getenv(kRestartSettingsVariable) == nullptr) GTEST_SKIP() << "run by the restart test";
    EXPECT_TRUE(Backend::isGodMode());
    EXPECT_TRUE(header()->noteText().contains("Control mode enabled")) << header()->noteText().toStdString();
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(shown<Primitives::OptionSwitch>(dialog), nullptr);
    EXPECT_TRUE(shown<Primitives::OptionSwitch>(dialog)->isChecked());
    ASSERT_NE(shown<Primitives::CheckBox>(dialog), nullptr);
    EXPECT_TRUE(shown<Primitives::CheckBox>(dialog)->isChecked());
}

TEST_F(SettingsAndAbout, AnotherControlModeChangeIsShownByTheOpenDialog)
{
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(shown<Primitives::OptionSwitch>(dialog)->isChecked());

    // Switched elsewhere, and announced as the window announces it.
    Backend::enableGodMode("");
    emit window().godModeChanged();
    ASSERT_NE(shown<Primitives::OptionSwitch>(dialog), nullptr);
    EXPECT_TRUE(shown<Primitives::OptionSwitch>(dialog)->isChecked());
    ASSERT_NE(shown<Primitives::CheckBox>(dialog), nullptr);
    EXPECT_FALSE(shown<Primitives::CheckBox>(dialog)->isChecked());

    Backend::disableGodMode();
    emit window().godModeChanged();
    EXPECT_FALSE(shown<Primitives::OptionSwitch>(dialog)->isChecked());
    EXPECT_EQ(shown<Primitives::CheckBox>(dialog), nullptr);
}

TEST_F(SettingsAndAbout, AboutLinksOpenTheWrittenAddresses)
{
    ASSERT_NE(header(), nullptr);
    click(header()->aboutButton);
    auto* dialog = dynamic_cast<AboutProgramDialog*>(waitForDialog());
    ASSERT_NE(dialog, nullptr);
    settle();

    UrlCatcher catcher;
    const auto links = dialog->findChildren<Primitives::UrlButton*>();
    ASSERT_EQ(links.size(), 4);
    for (Primitives::UrlButton* link : links) click(link);
    EXPECT_EQ(catcher.opened, (QList<QUrl>{
                                  QUrl("mailto:support@zorvana.example"),
                                  QUrl("https://www.zorvana.example/support/feedback"),
                                  QUrl("https://www.zorvana.example"),
                                  QUrl("https://kb.zorvana.example/pages/viewpage.action?pageId=132776624&from=zcc_instruction_linux"),
                              }));
    saveScreenshot("main_window_about");

    // Its Close button closes it.
    click(findChildWith<Primitives::TextButton>(dialog, "Close"));
    EXPECT_TRUE(waitUntil([&] { return window().hostedDialog() == nullptr; }));
}

} // namespace

