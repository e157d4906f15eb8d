// The one place that names the dialogs the administration page opens.
#pragma once

#include "backend/types.h"
#include "frontend/app/pages/administration_rows.h"

namespace Primitives {
class Dialog;
}

namespace AdministrationOpeners {

// A new dialog for the action on the token (no parent: the main window takes
// it over), or null for an action that opens no dialog (the must-change
// message).
Primitives::Dialog* createDialog(Page::AdministrationAction action, Backend::Types::tid_t tid);

// Whether the action's dialog is shown bound to the token (closed when the
// token is removed); the PIN-policy dialog is not.
bool boundToToken(Page::AdministrationAction action);

}  // namespace AdministrationOpeners
