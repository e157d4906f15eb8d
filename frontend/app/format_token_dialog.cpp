/*
 * Formats a token. With askAdminPin the constructor first goes through the Admin login gate;
 * showFormatPage then builds the format page with per-class options and the factory PINs. Format
 * formats at once; Continue pushes the PIN-policies page, whose Change formats and then applies
 * the policies. startFormat reads both pages on the GUI thread into a shared FormatRequest and an
 * optional policies record, and a dialog worker runs them. showOutcome maps the worker's exception
 * to a status page.
 */
#include "frontend/app/format_token_dialog.h"

#include "backend/backend_interface.h"
#include "backend/factory_defaults.h"
#include "backend/log.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/login_gate.h"
#include "frontend/app/pin_policies_flow.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/secret_text.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/pin_code_policies_page.h"
#include "frontend/primitives/text_button.h"

#include <memory>
#include <optional>
#include <string>

namespace {

// Token classes read from Token::tokenClass: the storage-only class gets lower minimums and never
// the flash warning, while the flash-capable class shows it only when the token reports flash.
constexpr int storageOnlyClass = 2;
constexpr int flashCapableClass = 1;

// One format as the worker runs it; every copy of a PIN wipes its own bytes.
struct FormatRequest {
    // Empty when the user kept the factory default, so formatToken leaves the new PIN unset in the
    // backend parameters.
    std::optional<Utils::SecretText> userPin;
    std::optional<Utils::SecretText> adminPin;
    std::string label;
    // Every field is overwritten in makeRequest; the initial values only apply to a
    // default-constructed request.
    std::int32_t userPinChange = 3;
    std::uint64_t adminMinPinLength = 0;
    std::uint64_t userMinPinLength = 0;
    std::uint64_t adminMaxAttempts = 0;
    std::uint64_t userMaxAttempts = 0;
    bool useLoggedInAdminPin = false;
};

// Takes the PINs out of the page's record: only the backend call sees them
// afterwards. A kept default sends no PIN at all.
std::shared_ptr<const FormatRequest> makeRequest(const Primitives::FormatTokenPage::FormatParam& param, bool askAdminPin)
{
    // Held by a shared pointer to const so the worker lambda copies a pointer, never the PINs
    // themselves.
    auto request = std::make_shared<FormatRequest>();
    if (!param.userDefaultPin) request->userPin.emplace(param.userPin);
    if (!param.adminDefaultPin) request->adminPin.emplace(param.adminPin);
    request->label = param.label.toStdString();
    request->userPinChange = param.userPinChangeBy;
    request->adminMinPinLength = param.adminMinPinLength;
    request->userMinPinLength = param.userMinPinLength;
    request->adminMaxAttempts = param.adminMaxAttempts;
    request->userMaxAttempts = param.userMaxAttempts;
    // True makes the backend authorise the format with the Admin login done through the gate,
    // rather than with a PIN carried in the parameters.
    request->useLoggedInAdminPin = askAdminPin;
    return request;
}

void formatToken(const FormatRequest& request, Backend::Types::tid_t tid)
{
    Backend::FormatParams params;
    // view() points into the request's own bytes; this is valid because the worker holds the
    // request for the whole backend call.
    if (request.userPin) params.newUserPin = request.userPin->view();
    if (request.adminPin) params.newAdminPin = request.adminPin->view();
    params.userPinChangePolicy = request.userPinChange;
    params.minAdminPinLength = request.adminMinPinLength;
    params.minUserPinLength = request.userMinPinLength;
    params.maxAdminRetries = request.adminMaxAttempts;
    params.maxUserRetries = request.userMaxAttempts;
    params.label = request.label;
    params.useLoggedInAdminPin = request.useLoggedInAdminPin;
    Backend::formatToken(tid, params);
}

}  // namespace

FormatTokenDialog::FormatTokenDialog(Backend::Types::tid_t tokenId, bool askAdminPin)
    : Primitives::Dialog(nullptr)
    , tokenId(tokenId)
    , askAdminPin(askAdminPin)
    , title(translateToQString("Zorvana formatting"))
{
    if (askAdminPin)
        LoginGate::requireLogin(this, tokenId, Backend::UserType::Admin,
                                {title, translateToQString("Enter Admin PIN-code\nto format Zorvana"),
                                 translateToQString("Can't format Zorvana")},
                                [this] { showFormatPage(); });
    else
        showFormatPage();
}

Primitives::PinSettings::InitOptions FormatTokenDialog::initOptions(const Backend::Types::Token& info, bool askAdminPin)
{
    // Aggregate values in InitOptions field order. A storage-only token gets 1 where other tokens
    // get 6 and never gets the flash flag; class 1 with hasFlash gives {6, 31, 3, 10, askAdminPin,
    // true}, and any other class gives false last.
    if (info.tokenClass == storageOnlyClass) return {1, 31, 3, 10, askAdminPin, false};
    return {6, 31, 3, 10, askAdminPin, info.tokenClass == flashCapableClass && info.hasFlash};
}

void FormatTokenDialog::showFormatPage()
{
    try {
        // With askAdminPin the page is built only while the Admin login holds; otherwise the
        // dialog asks to close instead of showing the page.
        if (askAdminPin && !LoginGate::isLoggedInAs(tokenId, Backend::UserType::Admin)) {
            emit closeRequested();
            return;
        }
        const Backend::Types::Token info = Backend::getTokenInfo(tokenId);
        // Whether the token reports PIN policies decides whether the page offers the policies
        // step.
        const bool withPolicies = Backend::getPinPoliciesInfo(tokenId).has_value();
        // The PINs a kept default gives, from the same setting the backend formats with.
        const Backend::FactoryDefaults defaults;
        const Primitives::FormatTokenPage::FactoryPins factoryPins{
            QString::fromUtf8(defaults.userPin().data(), static_cast<int>(defaults.userPin().size())),
            QString::fromUtf8(defaults.adminPin().data(), static_cast<int>(defaults.adminPin().size()))};
        page = new Primitives::FormatTokenPage(initOptions(info, askAdminPin), {}, factoryPins, withPolicies, title);
        connect(page, &Primitives::FormatTokenPage::continueRequested, this, [this] { showPinPoliciesPage(); });
        connect(page, &Primitives::FormatTokenPage::formatRequested, this, [this] { onFormatRequested(); });
        pushPage(page);
    } catch (const std::exception& e) {
        Backend::log("FormatTokenDialog: the format page could not be built", e.what());
        showStatus(title, DialogStatuses::unknownError());
    }
}

void FormatTokenDialog::showPinPoliciesPage()
{
    try {
        // Each Continue reads fresh token info and builds a new page, replacing the pointer that
        // startFormat reads the policies from.
        const PinPoliciesFlow::PagePolicies record = PinPoliciesFlow::pageRecord(Backend::getTokenInfo(tokenId));
        policiesPage = new Primitives::PinCodePoliciesPage(record, title);
        Primitives::TextButton* change = policiesPage->addButton(translateToQString("Change"));
        // The policies page decides when Change is enabled, through its state signal.
        connect(policiesPage, &Primitives::PinCodePoliciesPage::changeButtonStateUpdated, change, &QWidget::setEnabled);
        connect(change, &Primitives::TextButton::clicked, this, [this] { onUpdatePinPolicesRequested(); });
        pushPage(policiesPage);
    } catch (const std::exception& e) {
        Backend::log("FormatTokenDialog: the policies page could not be built", e.what());
        showStatus(title, DialogStatuses::unknownError());
    }
}

void FormatTokenDialog::onFormatRequested()
{
    startFormat(false);
}

void FormatTokenDialog::onUpdatePinPolicesRequested()
{
    startFormat(true);
}

void FormatTokenDialog::startFormat(bool withPolicies)
{
    // Nothing runs before the format page exists; a policies run also needs the policies page.
    if (page == nullptr || (withPolicies && policiesPage == nullptr)) return;
    showStatusPage(new Primitives::StatusDialogPage(
        title, {Primitives::StatusDialogPage::Waiting,
                translateToQString("Zorvana is formatting\nWarning! Don't disconnect Zorvana,\ntill end of the process"),
                QString()}));
    // The request and the policies are taken from the pages on the GUI thread before the worker
    // starts, so the worker never touches a page.
    const std::shared_ptr<const FormatRequest> request = makeRequest(page->formatParam(), askAdminPin);
    const std::optional<PinPoliciesFlow::PagePolicies> policies =
        withPolicies ? std::optional(policiesPage->policies()) : std::nullopt;

    Utils::runDialogWorker(
        this,
        [tid = tokenId, request, policies] {
            // The format runs first, so a format failure throws before any policy is applied; the
            // policies then go to the formatted token, followed by the update announcement.
            formatToken(*request, tid);
            if (!policies) return;
            PinPoliciesFlow::apply(tid, *policies);
            PinPoliciesFlow::announceTokenUpdate();
        },
        [this](std::exception_ptr failure) { showOutcome(failure); });
}

void FormatTokenDialog::showOutcome(std::exception_ptr failure)
{
    try {
        // The success page is shown inside the same try, so a failure rethrown here and any
        // exception from showStatus both reach the handlers below.
        if (failure) std::rethrow_exception(failure);
        showStatus(title, {Primitives::StatusDialogPage::Success, translateToQString("Formatting completed successfully"),
                           QString()});
    } catch (const Backend::PinLenRangeException&) {
        showStatus(title, {Primitives::StatusDialogPage::Warning,
                           translateToQString("You have entered too large value\nfor PIN-code"),
                           translateToQString("Unable execute procedure")});
    } catch (...) {
        Backend::log("FormatTokenDialog: the format failed");
        showStatus(title, DialogStatuses::unknownError());
    }
}
