// What the administration dialogs (PIN policies, touch settings, format)
// share: the Admin login gate in front of their page and their "Unknown
// error" result.
#pragma once

#include "backend/source/types.h"

#include <QString>

#include <functional>

namespace Primitives {
class Dialog;
}

namespace AdminDialogSupport {

// The texts of the Admin PIN prompt.
struct LoginTexts {
    QString title;
    QString header;
    QString failureTitle;
};

// Whether the Admin is logged in to the token now; false when it cannot be read.
bool adminLoggedIn(Backend::Types::tid_t tid);

// Runs `continuation` at once when the Admin is logged in, else after the
// Admin PIN prompt shown over the dialog has closed (logged in or not: the
// continuation checks).
void requireAdmin(Primitives::Dialog& dialog, Backend::Types::tid_t tid, const LoginTexts& texts,
                  const std::function<void()>& continuation);

// Warning "Try again or contact\nTechnical support", titled "Unknown error".
void showUnknownError(Primitives::Dialog& dialog, const QString& header);

}  // namespace AdminDialogSupport
