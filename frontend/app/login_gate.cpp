/*
 * Lets a dialog step run only while the token's access level equals the level a login of the
 * needed user gives. Otherwise it shows an AskPinDialog as the dialog's overlay. When that prompt
 * asks to close, the level is read again, so the step runs only if a login really reached that
 * level; if not, the dialog closes itself. Every run of the step goes through one wrapper that
 * logs what it throws and shows a status page in its place.
 */
#include "frontend/app/login_gate.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/primitives/dialog.h"

#include <exception>
#include <utility>

namespace LoginGate {

namespace {

using AccessLevel = Backend::Types::Token::AccessLevel;

// Runs the dialog's next step; nothing may escape a constructor's caller or a slot.
void proceedSafely(Primitives::Dialog* dialog, const QString& title, const std::function<void()>& proceed)
{
    try {
        proceed();
    } catch (const std::exception& e) {
        Backend::log("LoginGate: the dialog could not go on after the login", e.what());
        dialog->showStatus(title, DialogStatuses::applicationCorrupted());
    }
}

}  // namespace

AccessLevel accessLevelOf(Backend::UserType userType)
{
    // Every user type other than Admin maps to the User level, so NotLoggedIn is never returned
    // here.
    return userType == Backend::UserType::Admin ? AccessLevel::Admin : AccessLevel::User;
}

bool isLoggedInAs(Backend::Types::tid_t tokenId, Backend::UserType needed)
{
    try {
        return Backend::getAccessLevel(tokenId) == accessLevelOf(needed);
    } catch (const std::exception& e) {
        Backend::log("LoginGate: access level unreadable", e.what());
        return false;
    }
}

void requireLogin(Primitives::Dialog* dialog, Backend::Types::tid_t tokenId, Backend::UserType needed,
                  const AskPinDialog::Texts& texts, std::function<void()> proceed)
{
    if (isLoggedInAs(tokenId, needed)) {
        proceedSafely(dialog, texts.title, proceed);
        return;
    }
    auto* prompt = new AskPinDialog(tokenId, needed, texts, dialog);
    QObject::connect(prompt, &Primitives::Dialog::closeRequested, dialog,
                     [dialog, tokenId, needed, title = texts.title, proceed = std::move(proceed)] {
                         // Read again rather than trusted from the prompt, since the prompt also
                         // closes when the login is cancelled, blocked or failed.
                         if (isLoggedInAs(tokenId, needed))
                             proceedSafely(dialog, title, proceed);
                         else
                             dialog->onClose();
                     });
    dialog->showWidget(prompt);
}

}  // namespace LoginGate
