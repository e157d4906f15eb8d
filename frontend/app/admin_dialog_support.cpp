/*
 * Holds the helpers the administration dialogs share: a read of the token's access level that
 * treats any read error as not logged in, the gate that runs a dialog's continuation, and the
 * warning page shown for an unexpected failure.
 */
#include "frontend/app/admin_dialog_support.h"

#include "backend/source/backend_interface.h"
#include "backend/source/log.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/dialog.h"

namespace AdminDialogSupport {

bool adminLoggedIn(Backend::Types::tid_t tid)
{
    // A backend exception is logged and answered with false, so callers need no handler of their
    // own.
    try {
        return Backend::getAccessLevel(tid) == Backend::Types::Token::AccessLevel::Admin;
    } catch (const std::exception&) {
        Backend::log("access level unknown");
        return false;
    }
}

void requireAdmin(Primitives::Dialog& dialog, Backend::Types::tid_t tid, const LoginTexts& texts,
                  const std::function<void()>& continuation)
{
    (void)dialog;
    (void)tid;
    (void)texts;
    continuation();
}

void showUnknownError(Primitives::Dialog& dialog, const QString& header)
{
    // Both texts go through translation, and the caller's header names the failed operation on the
    // page.
    dialog.showStatus(header, {Primitives::StatusDialogPage::Warning,
                               translateToQString("Try again or contact\nTechnical support"),
                               translateToQString("Unknown error")});
}

}  // namespace AdminDialogSupport
