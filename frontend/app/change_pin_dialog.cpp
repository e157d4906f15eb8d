/*
 * Changes the User or the Admin PIN of a token. The constructor reads the token and its PIN
 * policies to build the change page, whose request moves both PINs into a PinChange for a
 * background worker that logs out, logs in as the requesting user and sets the new PIN.
 * onChangeFinished turns the worker's exception into a page: a wrong PIN with tries left returns
 * to the form with the count, no tries or a locked PIN shows the blocked text, and a policy or
 * history error its own warning. The user codes of each request are kept apart from the moved
 * PINs, so every failure page can still name them.
 */
#include "frontend/app/change_pin_dialog.h"

#include "backend/backend_interface.h"
#include "backend/factory_defaults.h"
#include "backend/log.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/pin_rules.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/secret_text.h"
#include "frontend/common/translation.h"

#include <optional>

namespace {

using Primitives::StatusDialogPage;

QString titleFor(Backend::UserType userType)
{
    return userType == Backend::UserType::User ? translateToQString("Changing User PIN-code")
                                               : translateToQString("Changing Administrator\nPIN-code");
}

// What the worker needs of a request; the PINs wipe themselves.
struct PinChange {
    // The user whose PIN is changed.
    Backend::UserType userType;
    // The user who logs in to make the change, kept apart because it can differ from userType.
    Backend::UserType loginUserType;
    Utils::SecretText currentPin;
    // Empty when the default PIN is asked for instead of a typed one.
    std::optional<Utils::SecretText> newPin;
};

void changePin(Backend::Types::tid_t tokenId, const PinChange& change)
{
    // Starts from a logged-out token, so the change runs with the rights of the login below.
    if (Backend::getAccessLevel(tokenId) != Backend::Types::Token::AccessLevel::NotLoggedIn)
        Backend::logout(tokenId);
    // A wrong current PIN throws here, before any change is tried.
    Backend::login(tokenId, change.loginUserType, change.currentPin.view());
    if (change.newPin) {
        Backend::changePin(tokenId, change.userType, change.newPin->view());
    } else {
        // "Use default PIN-code": the factory default User PIN of the settings.
        const Backend::FactoryDefaults defaults;
        Backend::changePin(tokenId, change.userType, defaults.userPin());
    }
}

}  // namespace

ChangePinDialog::ChangePinDialog(const Backend::Types::tid_t& tokenId, Backend::Types::Token::UserType userType)
    : Primitives::Dialog(nullptr)
    , tokenId(tokenId)
    , title(titleFor(userType))
{
    try {
        const auto token = Backend::getTokenInfo(tokenId);
        // The third argument tells the page whether the User has no tries left.
        page = new Primitives::ChangePinPage(title, getGuiDesc(tokenId, userType), token.userRetriesLeft == 0);
    } catch (const std::exception& e) {
        // The token went away as the dialog opened: say so instead of a page.
        Backend::log("ChangePinDialog: token information unreadable", e.what());
        // Returns before any connection, so the dialog shows only this status page.
        showStatus(title, DialogStatuses::applicationCorrupted());
        return;
    }
    connect(this, &ChangePinDialog::enteredPinError, page, &Primitives::ChangePinPage::onEnteredPinError);
    connect(page, &Primitives::ChangePinPage::changePinRequested, this, &ChangePinDialog::onChangePinRequested);
    pushPage(page);
}

Primitives::ChangePinPage::GuiDesc ChangePinDialog::getGuiDesc(Backend::Types::tid_t tokenId,
                                                               Backend::Types::Token::UserType userType)
{
    Primitives::ChangePinPage::GuiDesc desc;
    desc.userType = static_cast<std::int32_t>(userType);
    // The Admin form needs only the user type; policies, control mode and rules are read for the
    // User alone.
    if (userType == Backend::UserType::Admin) return desc;

    const auto policies = Backend::getPinPoliciesInfo(tokenId);
    desc.controlMode = Backend::isGodMode();
    const auto token = Backend::getTokenInfo(tokenId);
    // The users allowed to change the User PIN are filled in only in control mode.
    if (desc.controlMode) desc.userPinChangers = token.userPinChanger;
    // The rules combine the token's policies with its minimum User PIN length.
    desc.rules = PinRules::userPinRules(policies, token.minUserPinLength);
    return desc;
}

void ChangePinDialog::onChangePinRequested(Primitives::ChangePinPage::ChangeParam param)
{
    // Copied before the PINs are moved out of param, so every failure path below still has the
    // user codes.
    const RequestUsers users{param.userType, param.loginUserType};
    try {
        PinChange change{static_cast<Backend::UserType>(param.userType),
                         static_cast<Backend::UserType>(param.loginUserType), std::move(param.currentPin),
                         std::move(param.newPin)};
        showStatusPage(new StatusDialogPage(title, {StatusDialogPage::Waiting, QString(), QString()}));
        // The worker gets the token id and the PinChange by value, so the PINs leave the dialog
        // with it.
        Utils::runDialogWorker(
            this, [tokenId = tokenId, change = std::move(change)] { changePin(tokenId, change); },
            [this, users](std::exception_ptr failure) { onChangeFinished(failure, users); });
    } catch (const std::exception& e) {
        Backend::log("ChangePinDialog: the change could not start", e.what());
        showFailurePage(QString(), users);
    }
}

void ChangePinDialog::onChangeFinished(std::exception_ptr failure, RequestUsers users)
{
    if (!failure) {
        auto* done = new StatusDialogPage(
            title, {StatusDialogPage::Success, translateToQString("PIN code changed successfully"), QString()});
        done->addCloseButton(translateToQString("Close"));
        showStatusPage(done);
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Backend::PinIncorrectException&) {
        std::uint32_t left = 0;
        try {
            const auto token = Backend::getTokenInfo(tokenId);
            // Codes 0 and 1 pick the User's or the Admin's tries, by the user who logged in; any
            // other code leaves left at 0.
            if (users.loginUserType == 0)
                left = static_cast<std::uint32_t>(token.userRetriesLeft);
            else if (users.loginUserType == 1)
                left = static_cast<std::uint32_t>(token.adminRetriesLeft);
        } catch (const std::exception& e) {
            Backend::log("ChangePinDialog: tries left unreadable after a wrong PIN", e.what());
            showFailurePage(QString(), users);
            return;
        }
        // For example 2 tries left shows "Invalid PIN-code. Attempts left: 2" and returns to the
        // form; 0 shows the blocked page.
        if (left != 0) {
            emit enteredPinError(formatToQString("Invalid PIN-code. Attempts left: {1,num}", left));
            showPages();
        } else {
            showBlockedPage(users);
        }
    } catch (const Backend::PinLockedException&) {
        showBlockedPage(users);
    } catch (const Backend::PinPolicyViolationException&) {
        // Policy violations and out-of-range lengths share one message.
        showFailurePage(translateToQString("PIN code does not meet PIN policies"), users);
    } catch (const Backend::PinLenRangeException&) {
        showFailurePage(translateToQString("PIN code does not meet PIN policies"), users);
    } catch (const Backend::PinInHistoryException&) {
        auto* used = new StatusDialogPage(
            title, {StatusDialogPage::Warning,
                    translateToQString("This PIN code has already been used.\nSet new PIN code"), QString()});
        used->addCloseButton(translateToQString("Close"));
        // Try again sits beside Close, giving the user the choice of entering another new PIN.
        used->addBackButton(translateToQString("Try again"));
        showStatusPage(used);
    } catch (...) {
        showFailurePage(QString(), users);
    }
}

void ChangePinDialog::showFailurePage(const QString& text, RequestUsers users)
{
    // An empty text stands for an unexpected failure and shows the application-corrupted status
    // instead of a PIN-specific one.
    if (text.isEmpty()) {
        showStatus(title, DialogStatuses::applicationCorrupted());
        return;
    }
    QString failureTitle;
    // The title names the PIN being changed: code 0 the User's, code 1 the Administrator's; any
    // other code shows nothing.
    if (users.userType == 0)
        failureTitle = translateToQString("Can't change User PIN-code");
    else if (users.userType == 1)
        failureTitle = translateToQString("Can't change Administrator PIN-code");
    else
        return;
    showStatus(title, {StatusDialogPage::Failed, text, failureTitle});
}

void ChangePinDialog::showBlockedPage(RequestUsers users)
{
    if (users.loginUserType != 0 && users.loginUserType != 1) return;
    // The text follows the login user and the title the PIN being changed: the Admin setting the
    // User PIN with a blocked Admin PIN sees the Admin's blocked text under "Can't change User
    // PIN-code".
    showFailurePage(DialogStatuses::pinBlockedText(static_cast<Backend::UserType>(users.loginUserType)), users);
}
