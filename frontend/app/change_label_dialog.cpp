/*
 * Changes a token's label: the constructor hands a User login gate a continuation that builds the
 * label page once the User is logged in. Pressing change shows a waiting page, writes the typed
 * label in a background worker, and ends on a success page or on the unknown-error status.
 */
#include "frontend/app/change_label_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/login_gate.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/change_label_page.h"

#include <string>

using Primitives::StatusDialogPage;

ChangeLabelDialog::ChangeLabelDialog(const Backend::Types::tid_t& tokenId)
    : Primitives::Dialog(nullptr)
    , tokenId(tokenId)
    , title(translateToQString("Changing Zorvana label"))
{
    // Until the gate runs the continuation, page stays null and no label can be submitted.
    LoginGate::requireLogin(this, tokenId, Backend::UserType::User,
                            {title, translateToQString("Enter User PIN-code\nto change Zorvana label"),
                             translateToQString("Can't change Zorvana label")},
                            [this] { buildLabelPage(); });
}

void ChangeLabelDialog::buildLabelPage()
{
    page = new Primitives::ChangeLabelPage(title);
    connect(page, &Primitives::ChangeLabelPage::changePressed, this, &ChangeLabelDialog::onChangeClicked);
    pushPage(page);
}

void ChangeLabelDialog::onChangeClicked()
{
    showStatusPage(new StatusDialogPage(
        title, {StatusDialogPage::Waiting, translateToQString("Zorvana name changing"), QString()}));
    // Read on the GUI thread before the worker starts and captured by value, so the worker never
    // touches the page.
    const std::string label = page->label().toStdString();
    Utils::runDialogWorker(
        this, [tokenId = tokenId, label] { Backend::setTokenLabel(tokenId, label); },
        [this](std::exception_ptr failure) {
            // Any exception from the worker, whatever its type, shows the same unknown-error
            // status.
            if (failure)
                showStatus(title, DialogStatuses::unknownError());
            else
                showStatus(title, {StatusDialogPage::Success, translateToQString("Zorvana label successfully changed"),
                                   QString()});
        });
}
