/*
 * Drives the PIN prompt: the page's submit signal starts runPinCheck, which shows a waiting page
 * and runs logout and login in a background worker, whose result comes back to onPinCheckFinished.
 * Success asks the owner to close the dialog; a wrong PIN with tries left returns to the prompt
 * and passes the count to the page through pinIncorrect; a blocked PIN or any other error ends on
 * a status page. Both slots catch every exception, so none escapes into Qt's event loop.
 */
#include "frontend/app/ask_pin_dialog.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/left_attempts.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/secret_text.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/ask_pin_page.h"

#include <exception>

namespace {

QString pinCaption(Backend::UserType userType)
{
    // Both user types are covered; the empty string after the switch is reached only by a value
    // outside the enum.
    switch (userType) {
    case Backend::UserType::User:
        return translateToQString("Enter User PIN-code");
    case Backend::UserType::Admin:
        return translateToQString("Enter Admin PIN-code");
    }
    return QString();
}

}  // namespace

AskPinDialog::AskPinDialog(Backend::Types::tid_t tokenId, Backend::Types::Token::UserType userType,
                           const Texts& texts, QWidget* parent)
    : Primitives::Dialog(parent)
    , tokenId(tokenId)
    , userType(userType)
    , texts(texts)
    , page(new Primitives::AskPinPage({texts.title, texts.header}, pinCaption(userType), this))
{
    // The signal's argument by its declared name, for spies and queued receivers.
    static const int leftAttemptsType = qRegisterMetaType<std::uint8_t>("std::uint8_t");
    Q_UNUSED(leftAttemptsType);
    // Submissions from the page start the check, and pinIncorrect flows back so the page can show
    // the tries left.
    connect(page, &Primitives::AskPinPage::pinSubmitted, this, &AskPinDialog::runPinCheck);
    connect(this, &AskPinDialog::pinIncorrect, page, &Primitives::AskPinPage::onPinIncorrect);
    pushPage(page);
}

void AskPinDialog::runPinCheck()
{
    try {
        // The PIN is taken into a SecretText and then moved into the worker, so the copy leaves
        // the dialog.
        Utils::SecretText pin(page->pin());
        showStatusPage(new Primitives::StatusDialogPage(
            texts.title, {Primitives::StatusDialogPage::Waiting, QString(), QString()}));

        Utils::runDialogWorker(
            this,
            [tokenId = tokenId, userType = userType, pin = std::move(pin)] {
                // Any session is closed first, so the login always starts from a logged-out token.
                if (Backend::getAccessLevel(tokenId) != Backend::Types::Token::AccessLevel::NotLoggedIn)
                    Backend::logout(tokenId);
                Backend::login(tokenId, userType, pin.view());
            },
            [this](std::exception_ptr failure) { onPinCheckFinished(failure); });
    } catch (const std::exception& e) {
        Backend::log("AskPinDialog: the PIN check could not start", e.what());
        showFailurePage();
    }
}

// failure is null when the worker finished without an exception.
void AskPinDialog::onPinCheckFinished(std::exception_ptr failure)
{
    try {
        if (!failure) {
            emit closeRequested();
            return;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const Backend::PinIncorrectException&) {
            // Three ranges of the count: above 0, for example 2, returns to the prompt showing 2;
            // exactly 0 shows the blocked page; below 0 shows the failure page.
            const int left = getLeftAttempts(tokenId, userType);
            if (left > 0) {
                showPages();
                emit pinIncorrect(static_cast<std::uint8_t>(left));
            } else if (left == 0) {
                showBlockedPage();
            } else {
                showFailurePage();
            }
        } catch (const Backend::PinLockedException&) {
            showBlockedPage();
        } catch (...) {
            showFailurePage();
        }
    } catch (...) {
        // Only logged, since the slot must not throw; the dialog keeps whatever page it last
        // showed.
        Backend::log("AskPinDialog: the PIN check result could not be shown");
    }
}

void AskPinDialog::showBlockedPage()
{
    // Adds a Close button to the blocked status built from the user type and the owner's failure
    // title.
    auto* blocked = new Primitives::StatusDialogPage(texts.title, DialogStatuses::pinBlocked(userType, texts.failureTitle));
    blocked->addCloseButton(translateToQString("Close"));
    showStatusPage(blocked);
}

void AskPinDialog::showFailurePage()
{
    showStatus(texts.title, DialogStatuses::applicationCorrupted());
}
