/*
 * Deletes one token object after a User login and a confirmation. The constructor reads the
 * object, picks the title and login prompt by its type, and passes the confirmation page to the
 * login gate as the continuation. showDeletePage refuses storage-only tokens with a status page;
 * for other tokens it pushes a confirmation page, which for a certificate also shows the owner and
 * expiry. Delete shows a waiting page and runs the backend deletion on a dialog worker.
 * showOutcome turns the worker's exception into a status page and emits objectDeleted only on
 * success.
 */
#include "frontend/app/delete_object_dialog.h"

#include "backend/backend_interface.h"
#include "backend/provider_types.h"
#include "backend/log.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/login_gate.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/certificate_validity.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/delete_object_page.h"
#include "frontend/primitives/text_button.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

using ObjectType = Backend::Types::Object::ObjectType;
using Primitives::StatusDialogPage;

// Token class whose objects are never deleted here; showDeletePage compares it with
// Token::tokenClass and shows a refusal instead.
constexpr std::int32_t storageOnlyTokenClass = 2;

// Every object type other than KeyPair is treated as a certificate in this file, for titles, texts
// and the owner and expiry lookup.
bool isKeyPair(std::int32_t objectType)
{
    return objectType == static_cast<std::int32_t>(ObjectType::KeyPair);
}

// "dd.mm.yyyy" of the end of validity; empty when the description has none.
std::string expiryText(const nlohmann::ordered_json& certificate)
{
    // Stays empty when getValidity throws a json exception, so the expiry text is empty and the
    // page is still built.
    std::optional<std::tm> notAfter;
    try {
        notAfter = Utils::getValidity(certificate).notAfter;
    } catch (const nlohmann::json::exception&) {
        // No validity at all: the certificate can still be deleted.
    }
    if (!notAfter) return {};
    // Day and month are padded to two digits, tm_mon counts from 0 and tm_year from 1900, so
    // tm_mon 0 prints "01" and tm_year 100 prints 2000; snprintf truncates rather than overflowing
    // the 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%d", notAfter->tm_mday, notAfter->tm_mon + 1,
                  notAfter->tm_year + 1900);
    return text;
}

// The subject's common name; empty when the certificate has none.
std::string ownerText(const nlohmann::ordered_json& certificate)
{
    // Built once per process; contains() with a pointer checks the whole path, so a missing
    // subject object also gives an empty name, as does a commonName that is not a string.
    static const nlohmann::ordered_json::json_pointer commonName("/subject/commonName");
    if (!certificate.contains(commonName)) return {};
    const auto& value = certificate.at(commonName);
    return value.is_string() ? value.get<std::string>() : std::string();
}

Primitives::DeleteObjectPage::CertificateInfo certificateInfo(const std::string& json)
{
    // A description that is not valid JSON makes parse throw out of this function.
    const auto certificate = nlohmann::ordered_json::parse(json);
    return {ownerText(certificate), expiryText(certificate)};
}

} // namespace

DeleteObjectDialog::DeleteObjectDialog(Backend::Types::tid_t tokenId, Backend::Types::oid_t objectId)
    : Primitives::Dialog(nullptr)
    , objectId(objectId)
    , tokenId(tokenId)
    , objectType(0)
{
    // The type is kept in a member because showOutcome chooses the success text by it after the
    // object is gone.
    const Backend::Types::Object info = Backend::getObjectInfo(objectId);
    objectType = static_cast<std::int32_t>(info.type);
    title = isKeyPair(objectType) ? translateToQString("Deleting key pair") : translateToQString("Deleting certificate");
    const AskPinDialog::Texts prompt{title,
                                     isKeyPair(objectType)
                                         ? translateToQString("Enter User PIN-code to\ndelete key pair")
                                         : translateToQString("Enter User PIN-code to\ndelete certificate"),
                                     translateToQString("Object cannot be deleted")};
    // The delete page is built only once the User is logged in; info is captured by value so the
    // continuation does not depend on the constructor's local.
    LoginGate::requireLogin(this, tokenId, Backend::UserType::User, prompt, [this, info] { showDeletePage(info); });
}

void DeleteObjectDialog::showDeletePage(const Backend::Types::Object& info)
{
    const Backend::Types::Token token = Backend::getTokenInfo(tokenId);
    // For a storage-only token, the refusal text depends on whether the object's provider types
    // include the provider checked here; no confirmation page is pushed and the method returns.
    if (token.tokenClass == storageOnlyTokenClass) {
        if (info.providerTypes.contains(Backend::ProviderType::CryptoPro)) {
            showStatus(title, {StatusDialogPage::Failed, translateToQString("To delete the object, use CryptoPro CSP"),
                               translateToQString("Cannot delete object")});
        } else {
            showStatus(title,
                       {StatusDialogPage::Failed,
                        translateToQString("To delete the object, use Zorvana Control Rarura in Windows OS"),
                        translateToQString("Deleting an object for Zorvana Mini in the current OS is not possible")});
        }
        return;
    }

    std::optional<Primitives::DeleteObjectPage::CertificateInfo> certificate;
    // Only certificates get owner and expiry; for a key pair the page receives nullopt.
    if (!isKeyPair(objectType)) certificate = certificateInfo(info.json);
    auto* page = new Primitives::DeleteObjectPage(title, objectType, certificate);
    connect(page->addButton(translateToQString("Delete")), &Primitives::TextButton::clicked, this,
            &DeleteObjectDialog::onDeleteClicked);
    pushPage(page);
}

void DeleteObjectDialog::onDeleteClicked()
{
    // The waiting page goes up before the worker starts, so it shows for the whole deletion.
    showStatusPage(new StatusDialogPage(
        title, {StatusDialogPage::Waiting,
                translateToQString("Objects are being deleted.\nWarning! Do not disconnect Zorvana\nuntil process is finished"),
                QString()}));
    // Only the object id is copied into the background lambda; the completion gets a null
    // exception pointer on success.
    Utils::runDialogWorker(
        this, [oid = objectId] { Backend::deleteObject(oid); },
        [this](std::exception_ptr failure) { showOutcome(failure); });
}

void DeleteObjectDialog::showOutcome(std::exception_ptr failure)
{
    if (failure) {
        try {
            // Rethrown only to tell the prohibited-operation exception, which gets its own advice,
            // apart from every other failure, which is logged and shown as an unknown error.
            std::rethrow_exception(failure);
        } catch (const Backend::CryptoProOperationProhibitedException&) {
            showStatus(title, {StatusDialogPage::Failed, translateToQString("To delete the object, use CryptoPro CSP"),
                               translateToQString("Object cannot be deleted")});
        } catch (...) {
            Backend::log("Object deletion failed");
            showStatus(title, DialogStatuses::unknownError());
        }
        return;
    }
    // Chosen by the type read when the dialog opened.
    showStatus(title, {StatusDialogPage::Success,
                       isKeyPair(objectType) ? translateToQString("Key pair successfully deleted")
                                             : translateToQString("Certificate successfully deleted"),
                       QString()});
    // Emitted after showStatus, so listeners hear of the deletion once the success page is up.
    emit objectDeleted();
}
