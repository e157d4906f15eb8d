/*
 * Dialog that gets the Admin logged in through LoginGate and then unblocks the User PIN on a
 * worker, showing a waiting page meanwhile and a success or failure status afterwards.
 */
#include "frontend/app/unlock_pin_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/login_gate.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/translation.h"

using Primitives::StatusDialogPage;

UnlockPinDialog::UnlockPinDialog(const Backend::Types::tid_t& tokenId)
    : Primitives::Dialog(nullptr)
    , tokenId(tokenId)
    , title(translateToQString("User PIN-code\nunlocking"))
{
    // unblockPin is the login continuation, so the unblocking starts as soon as the Admin is
    // logged in.
    LoginGate::requireLogin(this, tokenId, Backend::UserType::Admin,
                            {title, translateToQString("Enter Admin PIN-code\nto unlock user PIN-code"),
                             translateToQString("Can't unlock User PIN-code")},
                            [this] { unblockPin(); });
}

void UnlockPinDialog::unblockPin()
{
    showStatusPage(new StatusDialogPage(title, {StatusDialogPage::Waiting, QString(), QString()}));
    Utils::runDialogWorker(
        this, [tokenId = tokenId] { Backend::unblockUserPin(tokenId); },
        [this](std::exception_ptr failure) {
            // Any exception from the unblock call, whatever its kind, shows the
            // application-corrupted status rather than the unknown error.
            if (failure)
                showStatus(title, DialogStatuses::applicationCorrupted());
            else
                showStatus(title, {StatusDialogPage::Success,
                                   translateToQString("User PIN-code successfully unlocked"), QString()});
        });
}
