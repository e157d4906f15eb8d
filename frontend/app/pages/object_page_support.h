// What the object pages share: control mode as the page menus need it, and
// the notices shown through the main window's message box (the User PIN that
// must be changed first, with the offer to change it, and the unknown error).
#pragma once

#include "backend/token_types.h"
#include "backend/types.h"

namespace Primitives {
class Dialog;
}

namespace Page {

// Control mode; off when it cannot be read.
bool controlMode();

// The token requires the User to change the PIN before acting as the User.
bool userPinMustBeChanged(const Backend::Types::Token& token);

// "To continue, the User's PIN must be changed", offering the change.
void showUserPinMustBeChanged();
// "Try again or contact\nTechnical support", titled "Unknown error".
void showUnknownError();
// Any other notice; `offerChange` offers the User PIN change.
void showPageMessage(const char* text, const char* title, bool offerChange);
// Hands a dialog of the token to the main window, which owns it from then on.
void showTokenDialog(Primitives::Dialog* dialog, Backend::Types::tid_t tid);

} // namespace Page
