/*
 * Status pages shared by the object dialogs: a Warning for failures the dialog does not name, and
 * a Waiting page that carries the given text with a null third field.
 */
#include "frontend/app/object_dialog_flow.h"

#include "frontend/common/translation.h"

namespace ObjectDialogs {

Primitives::StatusDialogPage::Status unknownError()
{
    return {Primitives::StatusDialogPage::Warning, translateToQString("Try again or contact\nTechnical support"),
            translateToQString("Unknown error")};
}

void showWaiting(Primitives::Dialog& dialog, const QString& header, const QString& text)
{
    dialog.showStatusPage(
        new Primitives::StatusDialogPage(header, {Primitives::StatusDialogPage::Waiting, text, QString()}));
}

} // namespace ObjectDialogs
