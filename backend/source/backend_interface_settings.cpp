// Control mode and the password that guards switching it on.
#include "backend/backend_interface.h"

#include "backend/source/backend_interface_frame.h"
#include "backend/source/pin_record.h"

namespace Backend {

using detail::convertFailures;
using detail::lockComponent;

namespace {

// Only in memory, empty at every start; wiped when replaced. Used from the
// GUI thread only.
PinText settingsPassword;

bool matchesSettingsPassword(std::string_view password) {
    return std::string_view(settingsPassword) == password;
}

}  // namespace

bool isGodMode() {
    return convertFailures([] { return lockComponent(application.settingsManager())->getControlMode(); });
}

bool isGodModeRestored() {
    return convertFailures([] { return lockComponent(application.settingsManager())->getRestoreState(); });
}

void setGodModeRestored(bool restore) {
    convertFailures([&] { lockComponent(application.settingsManager())->setRestoreState(restore); });
}

void enableGodMode(std::string_view password) {
    convertFailures([&] {
        const auto settings = lockComponent(application.settingsManager());
        if (!matchesSettingsPassword(password)) throw BackendException(StatusCode::PinIncorrect);
        settings->setControlMode(true);
    });
}

void disableGodMode() {
    convertFailures([] {
        const auto settings = lockComponent(application.settingsManager());
        if (!settings->getControlMode()) throw BackendException(StatusCode::NotLoggedIn);
        settings->setControlMode(false);
        // Not restored at the next start either; this call writes the file.
        settings->setRestoreState(false);
    });
}

bool hasSettingsPassword() {
    return !settingsPassword.empty();
}

void changeSettingsPassword(std::string_view oldPassword, std::string_view newPassword) {
    convertFailures([&] {
        if (!matchesSettingsPassword(oldPassword)) throw BackendException(StatusCode::PinIncorrect);
        settingsPassword.assign(newPassword);
    });
}

}  // namespace Backend
