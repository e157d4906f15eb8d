// The outcome pages several dialogs share, so each dialog says them the same way.
#pragma once

#include "backend/types.h"
#include "frontend/primitives/status_dialog_page.h"

#include <QString>

namespace DialogStatuses {

// A failure the dialog does not name (label, PIN-policy and touch operations):
// Warning "Try again or contact\nTechnical support" titled "Unknown error".
Primitives::StatusDialogPage::Status unknownError();

// A failed login or unblocking, or a PIN change failing for an unnamed reason:
// Failed, the application-corrupted text, no title.
Primitives::StatusDialogPage::Status applicationCorrupted();

// "User PIN-code is blocked" or "Admin PIN-code is blocked"; empty for any
// other user type.
QString pinBlockedText(Backend::UserType userType);

// Failed, the blocked text of the user type, titled with the operation's failure title.
Primitives::StatusDialogPage::Status pinBlocked(Backend::UserType userType, const QString& failureTitle);

}  // namespace DialogStatuses
