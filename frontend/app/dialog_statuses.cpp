/*
 * Builds the shared outcome records: each function returns a new Status value (kind, translated
 * text, title) that a dialog passes straight to showStatus.
 */
#include "frontend/app/dialog_statuses.h"

#include "frontend/common/translation.h"

namespace DialogStatuses {

using Primitives::StatusDialogPage;

StatusDialogPage::Status unknownError()
{
    return {StatusDialogPage::Warning, translateToQString("Try again or contact\nTechnical support"),
            translateToQString("Unknown error")};
}

StatusDialogPage::Status applicationCorrupted()
{
    return {StatusDialogPage::Failed,
            translateToQString("Can't execute action, because\napplication was corrupted.\nPossibly, Zorvana was disconnected"),
            QString()};
}

QString pinBlockedText(Backend::UserType userType)
{
    switch (userType) {
    case Backend::UserType::User:
        return translateToQString("User PIN-code is blocked");
    case Backend::UserType::Admin:
        return translateToQString("Admin PIN-code is blocked");
    }
    // Reached only for a user type value outside both cases; pinBlocked then yields a page with
    // empty text.
    return QString();
}

StatusDialogPage::Status pinBlocked(Backend::UserType userType, const QString& failureTitle)
{
    return {StatusDialogPage::Failed, pinBlockedText(userType), failureTitle};
}

}  // namespace DialogStatuses
