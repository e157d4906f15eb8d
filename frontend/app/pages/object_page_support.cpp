/*
 * Helpers the object pages share: reading control mode with a fallback to off, the PIN-expiry test
 * on a token, and notices and token dialogs routed through the main window. Every notice goes
 * through showPageMessage, which logs the message id and shows it only while a main window exists.
 */
#include "frontend/app/pages/object_page_support.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/main_window.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/dialog.h"

namespace Page {

bool controlMode()
{
    try {
        return Backend::isGodMode();
    } catch (const std::exception& e) {
        // Any std::exception from the backend is logged and read as off.
        Backend::log("Control mode unknown", e.what());
        return false;
    }
}

bool userPinMustBeChanged(const Backend::Types::Token& token)
{
    // Both flags must be set: a token that reports an expired PIN without supporting expiry does
    // not block.
    return token.pinExpirySupported && token.userPinExpired;
}

void showUserPinMustBeChanged()
{
    showPageMessage(N_("To continue, the User's PIN must be changed"), N_("Unable execute procedure"), true);
}

void showUnknownError()
{
    showPageMessage(N_("Try again or contact\nTechnical support"), N_("Unknown error"), false);
}

void showPageMessage(const char* text, const char* title, bool offerChange)
{
    // The text is a fixed message id, safe to log.
    Backend::log(text);
    // Without a main window the notice is only logged.
    if (MainWindow* window = getMainWindow()) {
        window->showMessage(translateToQString(text), translateToQString(title), offerChange);
    }
}

void showTokenDialog(Primitives::Dialog* dialog, Backend::Types::tid_t tid)
{
    if (MainWindow* window = getMainWindow()) {
        window->showDialog(dialog, tid);
        return;
    }
    Backend::log("No main window to host the dialog");
    // No window took ownership, so the dialog is scheduled for deletion here and the caller must
    // not use it afterwards.
    dialog->deleteLater();
}

} // namespace Page
