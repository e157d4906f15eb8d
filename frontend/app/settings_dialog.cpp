/*
 * Settings dialog that reads control mode and its restore flag from the backend into the settings
 * page and writes each toggle back at once. A control-mode change is announced through the main
 * window's godModeChanged, which is connected to refresh, so the page reloads the stored values
 * rather than keeping the toggle; a failing write logs, reloads and shows the unknown-error
 * status.
 */
#include "frontend/app/settings_dialog.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/main_window.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/settings_page.h"

#include <exception>

namespace {

struct StoredSettings {
    bool godMode = false;
    bool restoreState = false;
};

// The values as the backend keeps them; both off when they cannot be read.
StoredSettings readStoredSettings()
{
    StoredSettings stored;
    try {
        stored.godMode = Backend::isGodMode();
        // When only this read throws, godMode keeps the value already read and restoreState stays
        // off.
        stored.restoreState = Backend::isGodModeRestored();
    } catch (const std::exception& e) {
        Backend::log("SettingsDialog: the settings cannot be read", e.what());
    }
    return stored;
}

} // namespace

SettingsDialog::SettingsDialog()
    : Primitives::Dialog(nullptr)
{
    const StoredSettings stored = readStoredSettings();
    page = new Primitives::SettingsPage(stored.godMode, stored.restoreState);
    connect(page, &Primitives::SettingsPage::godModeToggled, this, &SettingsDialog::onGodModeToggled);
    connect(page, &Primitives::SettingsPage::restoreStateChecked, this, &SettingsDialog::onRestoreStateChecked);
    if (MainWindow* window = getMainWindow()) {
        // Any emission of godModeChanged, including the one from onGodModeToggled, reloads this
        // page.
        connect(window, &MainWindow::godModeChanged, this, &SettingsDialog::refresh);
    }
    pushPage(page);
}

void SettingsDialog::onGodModeToggled(bool checked)
{
    try {
        if (checked) {
            Backend::enableGodMode("");
        } else {
            Backend::disableGodMode();
        }
    } catch (const std::exception& e) {
        reportFailure(e);
        return;
    }
    if (MainWindow* window = getMainWindow()) {
        // The page is refreshed through the signal; without a window it is refreshed directly.
        emit window->godModeChanged();
    } else {
        refresh();
    }
}

void SettingsDialog::onRestoreStateChecked(bool checked)
{
    try {
        Backend::setGodModeRestored(checked);
    } catch (const std::exception& e) {
        reportFailure(e);
    }
}

void SettingsDialog::refresh()
{
    const StoredSettings stored = readStoredSettings();
    page->updateContent(stored.godMode, stored.restoreState);
}

void SettingsDialog::reportFailure(const std::exception& failure)
{
    Backend::log("SettingsDialog: a setting was not changed", failure.what());
    // Reloading puts the page's switch back to the stored value, undoing the toggle the user made.
    refresh();
    showStatus(translateToQString("Settings"), DialogStatuses::unknownError());
}
