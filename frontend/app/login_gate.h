// The login gate of the dialogs that need one user logged in to the token:
// the dialog goes on only while exactly that user is logged in (an Admin
// login does not do for an operation of the User). Otherwise it asks for the
// PIN first through a nested AskPinDialog.
#pragma once

#include "backend/token_types.h"
#include "backend/types.h"
#include "frontend/app/ask_pin_dialog.h"

#include <functional>

namespace Primitives {
class Dialog;
}

namespace LoginGate {

// The access level a login of this user gives.
Backend::Types::Token::AccessLevel accessLevelOf(Backend::UserType userType);

// Whether exactly `needed` is logged in to the token now; false as well when
// the access level cannot be read (the token is gone, say).
bool isLoggedInAs(Backend::Types::tid_t tokenId, Backend::UserType needed);

// Runs `proceed` once `needed` is logged in: at once when it is, else when
// the PIN prompt shown as the dialog's overlay ends with that login. When the
// prompt ends otherwise (closed, blocked, failed) the dialog asks to close.
// A failing `proceed` is logged and shown as the application-corrupted page.
void requireLogin(Primitives::Dialog* dialog, Backend::Types::tid_t tokenId, Backend::UserType needed,
                  const AskPinDialog::Texts& texts, std::function<void()> proceed);

}  // namespace LoginGate
