/*
 * Dialog that gates on an Admin login, then shows the PIN policies page built from the token's
 * info and applies its result on a worker. The constructor hands onSuccessLogin to LoginGate as
 * the continuation; it builds the page and wires its Change button to updatePinPolices, which
 * copies the page's record and runs PinPoliciesFlow::apply and then the token-update announcement
 * off the GUI thread.
 */
#include "frontend/app/pin_policy_changer_dialog.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/login_gate.h"
#include "frontend/app/pin_policies_flow.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/pin_code_policies_page.h"
#include "frontend/primitives/text_button.h"


PinPolicyChangerDialog::PinPolicyChangerDialog(const Backend::Types::tid_t& tokenId)
    : Primitives::Dialog(nullptr)
    , tokenId(tokenId)
    , title(translateToQString("Changing hardware\nPIN-code policies"))
{
    LoginGate::requireLogin(
        this, tokenId, Backend::UserType::Admin,
        {title, translateToQString("Enter Admin PIN-code\nto change PIN-code policies"),
         translateToQString("Can't change PIN-code policies")},
        [this] { onSuccessLogin(); });
}

void PinPolicyChangerDialog::onSuccessLogin()
{
    try {
        // The login is checked again in the continuation: without the Admin logged in by now, the
        // dialog closes instead of showing the page.
        if (!LoginGate::isLoggedInAs(tokenId, Backend::UserType::Admin)) {
            emit closeRequested();
            return;
        }
        // A token without policies throws here and ends in the unknown-error status below.
        const PinPoliciesFlow::PagePolicies record = PinPoliciesFlow::pageRecord(Backend::getTokenInfo(tokenId));
        page = new Primitives::PinCodePoliciesPage(record, title);
        Primitives::TextButton* change = page->addButton(translateToQString("Change"));
        // The Change button follows the page's own enabled state for it.
        connect(page, &Primitives::PinCodePoliciesPage::changeButtonStateUpdated, change, &QWidget::setEnabled);
        connect(change, &Primitives::TextButton::clicked, this, &PinPolicyChangerDialog::updatePinPolices);
        pushPage(page);
    } catch (const std::exception& e) {
        Backend::log("PinPolicyChangerDialog: the policies page could not be built", e.what());
        showStatus(title, DialogStatuses::unknownError());
    }
}

void PinPolicyChangerDialog::updatePinPolices()
{
    // A click before the page exists does nothing.
    if (page == nullptr) return;
    showStatusPage(new Primitives::StatusDialogPage(
        title, {Primitives::StatusDialogPage::Waiting, translateToQString("Policy changing"), QString()}));
    // The record is copied on the GUI thread; the worker gets only this copy and the token id,
    // never the page.
    const PinPoliciesFlow::PagePolicies policies = page->policies();
    Utils::runDialogWorker(
        this,
        [tid = tokenId, policies] {
            PinPoliciesFlow::apply(tid, policies);
            // Runs only when apply returned without throwing, so a failed change is never
            // announced.
            PinPoliciesFlow::announceTokenUpdate();
        },
        [this](std::exception_ptr failure) {
            if (!failure) {
                showStatus(title, {Primitives::StatusDialogPage::Success,
                                   translateToQString("PIN-code policies\nsuccessfully changed"), QString()});
                return;
            }
            // The exception itself is not logged here; the user sees the generic unknown-error
            // status.
            Backend::log("PinPolicyChangerDialog: changing the policies failed");
            showStatus(title, DialogStatuses::unknownError());
        });
}
