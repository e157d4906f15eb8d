#include "frontend/app/pin_policy_changer_dialog.h"

#include "backend/source/backend_interface.h"
#include "backend/source/log.h"
#include "frontend/app/admin_dialog_support.h"
#include "frontend/app/pin_policies_flow.h"
#include "frontend/app/utils/run_non_blocking.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/pin_code_policies_page.h"
#include "frontend/primitives/text_button.h"

#include <QFutureWatcher>

PinPolicyChangerDialog::PinPolicyChangerDialog(const Backend::Types::tid_t& tokenId)
    : Primitives::Dialog(nullptr)
    , tokenId(tokenId)
    , title(translateToQString("Changing hardware\nPIN-code policies"))
{
    AdminDialogSupport::requireAdmin(
        *this, tokenId,
        {title, translateToQString("Enter Admin PIN-code\nto change PIN-code policies"),
         translateToQString("Can't change PIN-code policies")},
        [this] { onSuccessLogin(); });
}

void PinPolicyChangerDialog::onSuccessLogin()
{
    try {
        if (!AdminDialogSupport::adminLoggedIn(tokenId)) {
            emit closeRequested();
            return;
        }
        const PinPoliciesFlow::PagePolicies record = PinPoliciesFlow::pageRecord(Backend::getTokenInfo(tokenId));
        page = new Primitives::PinCodePoliciesPage(record, title);
        Primitives::TextButton* change = page->addButton(translateToQString("Change"));
        connect(page, &Primitives::PinCodePoliciesPage::changeButtonStateUpdated, change, &QWidget::setEnabled);
        connect(change, &Primitives::TextButton::clicked, this, &PinPolicyChangerDialog::updatePinPolices);
        pushPage(page);
    } catch (const std::exception&) {
        Backend::log("PinPolicyChangerDialog: the policies page could not be built");
        AdminDialogSupport::showUnknownError(*this, title);
    }
}

void PinPolicyChangerDialog::updatePinPolices()
{
    if (page == nullptr) return;
    showStatusPage(new Primitives::StatusDialogPage(
        title, {Primitives::StatusDialogPage::Waiting, translateToQString("Policy changing"), QString()}));
    const PinPoliciesFlow::PagePolicies policies = page->policies();
    auto* watcher = new QFutureWatcher<Utils::ResHolder<void>>(this);
    connect(watcher, &QFutureWatcher<Utils::ResHolder<void>>::finished, watcher, [this, watcher] {
        try {
            watcher->result().take();
            showStatus(title, {Primitives::StatusDialogPage::Success,
                               translateToQString("PIN-code policies\nsuccessfully changed"), QString()});
        } catch (const std::exception&) {
            Backend::log("PinPolicyChangerDialog: changing the policies failed");
            AdminDialogSupport::showUnknownError(*this, title);
        }
        watcher->deleteLater();
    });
    watcher->setFuture(Utils::runNonBlocking(
        [](Backend::Types::tid_t tid, const PinPoliciesFlow::PagePolicies& chosen) {
            PinPoliciesFlow::apply(tid, chosen);
            PinPoliciesFlow::announceTokenUpdate();
        },
        tokenId, policies));
}
