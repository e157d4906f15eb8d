/*
 * Dialog that, after an Admin login, shows a token's touch-button settings and writes the edited
 * ones back on a worker. showSettingsPage reads the settings, keeps them in opened and converts
 * them for the page with toPage; onChangeSettings converts the page's choice back with toBackend
 * against opened, then calls setTouchSettings off the GUI thread. The mode goes through a two-way
 * table between page and backend values, so a backend mode the table lacks survives a save that
 * leaves stream signing alone.
 */
#include "frontend/app/touch_settings_dialog.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/login_gate.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/translation.h"

#include <boost/bimap.hpp>

#include <cstdint>

namespace {

using ModeTable = boost::bimap<std::int32_t, std::int32_t>;  // page value, backend value

// Each page value maps to one backend value and back, so both directions are looked up in the one
// table.
const ModeTable modeTable = [] {
    ModeTable table;
    table.insert({1, 1});
    table.insert({0, 0});
    return table;
}();

}  // namespace

TouchSettingsDialog::TouchSettingsDialog(const Backend::Types::tid_t& tokenId)
    : Primitives::Dialog(nullptr)
    , tokenId(tokenId)
    , title(translateToQString("Change touch button settings"))
{
    LoginGate::requireLogin(
        this, tokenId, Backend::UserType::Admin,
        {title, translateToQString("Enter Admin PIN-code to change touch button settings"),
         translateToQString("Can't change settings")},
        [this] { showSettingsPage(); });
}

Primitives::TouchSettingsPage::TouchSettings TouchSettingsDialog::toPage(const Backend::Types::TouchSettings& settings)
{
    // Looked up by the backend value; a mode the table lacks goes to the page as is, so 5 stays 5
    // and, not being 1, shows stream signing as off.
    const auto mode = modeTable.right.find(settings.mode);
    return {mode != modeTable.right.end() ? mode->second : settings.mode,
            static_cast<std::int64_t>(settings.rememberTime), static_cast<std::int64_t>(settings.waitTime)};
}

Backend::Types::TouchSettings TouchSettingsDialog::toBackend(const Primitives::TouchSettingsPage::TouchSettings& settings,
                                                             const Backend::Types::TouchSettings& opened)
{
    Backend::Types::TouchSettings result;
    // Whether stream signing was on is judged by the same toPage conversion the page opened with.
    const bool openedOn = toPage(opened).streamSigning == 1;
    const bool chosenOn = settings.streamSigning == 1;
    // Unchanged stream signing keeps the opened mode exactly, so an unknown 5 is written back as
    // 5; a changed one is looked up, and left.at throws std::out_of_range for a page value the
    // table lacks, which onChangeSettings catches.
    result.mode = chosenOn == openedOn ? opened.mode : modeTable.left.at(settings.streamSigning);
    result.rememberTime = static_cast<std::uint64_t>(settings.rememberSeconds);
    result.waitTime = static_cast<std::uint64_t>(settings.waitSeconds);
    return result;
}

void TouchSettingsDialog::showSettingsPage()
{
    try {
        // The login is checked again in the continuation; without the Admin the dialog closes
        // instead.
        if (!LoginGate::isLoggedInAs(tokenId, Backend::UserType::Admin)) {
            emit closeRequested();
            return;
        }
        // Throws when the token reports no touch settings, which ends in the unknown-error status
        // below.
        opened = Backend::getTouchSettings(tokenId).value();
        page = new Primitives::TouchSettingsPage(toPage(opened), title);
        connect(page, &Primitives::TouchSettingsPage::changeSettings, this, &TouchSettingsDialog::onChangeSettings);
        pushPage(page);
    } catch (const std::exception& e) {
        Backend::log("TouchSettingsDialog: the settings page could not be built", e.what());
        showStatus(title, DialogStatuses::unknownError());
    }
}

void TouchSettingsDialog::onChangeSettings(Primitives::TouchSettingsPage::TouchSettings settings)
{
    // The waiting page goes up first; a conversion failure replaces it with the error status
    // without starting the worker.
    showStatusPage(new Primitives::StatusDialogPage(
        title, {Primitives::StatusDialogPage::Waiting, translateToQString("Changing settings"), QString()}));
    Backend::Types::TouchSettings chosen;
    try {
        chosen = toBackend(settings, opened);
    } catch (const std::exception& e) {
        Backend::log("TouchSettingsDialog: unknown mode", e.what());
        showStatus(title, DialogStatuses::unknownError());
        return;
    }
    Utils::runDialogWorker(
        this, [tid = tokenId, chosen] { Backend::setTouchSettings(tid, chosen); },
        [this](std::exception_ptr failure) {
            if (!failure) {
                showStatus(title, {Primitives::StatusDialogPage::Success,
                                   translateToQString("Touch button settings successfully changed"), QString()});
                return;
            }
            Backend::log("TouchSettingsDialog: writing the settings failed");
            showStatus(title, DialogStatuses::unknownError());
        });
}
