// Control mode and the settings password on the running backend; HOME is the
// test's own folder, so the settings file starts absent.
#include "running_backend.h"

#include <gtest/gtest.h>

namespace interface_test {
namespace {

nlohmann::json settingsFile() {
    return readJson(RunningBackend::folders().settingsFile());
}

// With no password set, the empty string switches control mode on, switching on again while on
// succeeds, and a wrong guess is refused while the mode stays on.
TEST(ControlMode, SwitchesWithTheEmptyPasswordAtFirstStart) {
    EXPECT_FALSE(Backend::isGodMode());
    EXPECT_FALSE(Backend::isGodModeRestored());

    Backend::enableGodMode("");
    EXPECT_TRUE(Backend::isGodMode());
    Backend::enableGodMode("");
    EXPECT_THROW(Backend::enableGodMode("guess"), Backend::PinIncorrectException);
    EXPECT_TRUE(Backend::isGodMode());
    // Not restored, so nothing was written.
    EXPECT_FALSE(std::filesystem::exists(RunningBackend::folders().settingsFile()));

    Backend::disableGodMode();
    EXPECT_FALSE(Backend::isGodMode());
    // Switching off while already off is refused as not logged in.
    EXPECT_THROW(Backend::disableGodMode(), Backend::NotLoggedInException);
    EXPECT_FALSE(Backend::isGodMode());
}

TEST(ControlMode, IsKeptInTheSettingsFileWhileRestored) {
    Backend::setGodModeRestored(true);
    EXPECT_TRUE(Backend::isGodModeRestored());
    // Turning restoring on writes both keys at once, the current mode included.
    EXPECT_EQ(settingsFile(), (nlohmann::json{{"restore_state", true}, {"control_mode", false}}));

    Backend::enableGodMode("");
    EXPECT_EQ(settingsFile(), (nlohmann::json{{"restore_state", true}, {"control_mode", true}}));

    // Switching off also stops restoring it.
    Backend::disableGodMode();
    EXPECT_FALSE(Backend::isGodModeRestored());
    // The file still holds both keys after switching off, each now false.
    EXPECT_EQ(settingsFile(), (nlohmann::json{{"restore_state", false}, {"control_mode", false}}));
}

TEST(SettingsPassword, GuardsSwitchingControlModeOn) {
    EXPECT_FALSE(Backend::hasSettingsPassword());
    Backend::changeSettingsPassword("", "secret");
    EXPECT_TRUE(Backend::hasSettingsPassword());

    // Once a password exists the empty one is refused; the failed change leaves "secret" in place,
    // so "other" is refused too.
    EXPECT_THROW(Backend::enableGodMode(""), Backend::PinIncorrectException);
    EXPECT_THROW(Backend::changeSettingsPassword("wrong", "other"), Backend::PinIncorrectException);
    EXPECT_THROW(Backend::enableGodMode("other"), Backend::PinIncorrectException);
    EXPECT_FALSE(Backend::isGodMode());
    Backend::enableGodMode("secret");
    EXPECT_TRUE(Backend::isGodMode());

    Backend::disableGodMode();
    // Changing to the empty password removes it, so hasSettingsPassword reports none again.
    Backend::changeSettingsPassword("secret", "");
    EXPECT_FALSE(Backend::hasSettingsPassword());
}

}  // namespace
}  // namespace interface_test
