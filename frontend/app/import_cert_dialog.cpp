/*
 * Imports an object from a file into a token through a backend import manager that returns a
 * status from each run. Import creates the manager for the chosen path and runs it on a dialog
 * worker. Each status either finishes or asks the user something (overwrite confirmation,
 * password, User login), and each answer runs the same manager again. Failures from creation,
 * answers and runs all go through failureStatus. The manager member carries the import across
 * these steps, so a run needs an earlier creation.
 */
#include "frontend/app/import_cert_dialog.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/login_gate.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/secret_text.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/import_cert_page.h"
#include "frontend/primitives/import_password_page.h"
#include "frontend/primitives/text_button.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Backend::ImportStatus;
using Primitives::StatusDialogPage;

// Every named import failure shares this title; only the text differs.
StatusDialogPage::Status importImpossible(const char* text)
{
    return {StatusDialogPage::Failed, translateToQString(text), translateToQString("Import of object is not possible")};
}

// The page for a failed run; the classes in the order they are told apart.
StatusDialogPage::Status failureStatus(std::exception_ptr failure)
{
    // Callers pass a non-null pointer, as std::rethrow_exception requires; anything not matched
    // below is logged and shown as an unknown error.
    try {
        std::rethrow_exception(failure);
    } catch (const Backend::FileSystemErrorException&) {
        return importImpossible(N_("File not found at path specified\nor access rights are insufficient"));
    } catch (const Backend::DeviceMemoryErrorException&) {
        return importImpossible(N_("Not enough memory for import\non device"));
    } catch (const Backend::DecodeErrorException&) {
        return importImpossible(N_("Unable to read the file. Choose another\nfile for import"));
    } catch (const Backend::CryptoProOperationProhibitedException&) {
        return importImpossible(N_("Use CryptoPro CSP to continue working with it"));
    } catch (const Backend::DeviceKeyNotSupportedException&) {
        return importImpossible(N_("The device does not support working with the selected keys"));
    } catch (...) {
        Backend::log("Object import failed");
        return DialogStatuses::unknownError();
    }
}

} // namespace

ImportCertDialog::ImportCertDialog(const Backend::Types::tid_t& tokenId)
    : Primitives::Dialog(nullptr)
    , tokenId(tokenId)
    , title(translateToQString("Object import"))
{
    auto* page = new Primitives::ImportCertPage(title);
    import = page->addButton(translateToQString("Import"));
    import->setEnabled(false);
    // Disabled from the first look on, not fading into it.
    import->applyStateImmediately();
    // Import stays disabled until a file is chosen, so importCertificate always has a path from
    // the page.
    connect(import, &Primitives::TextButton::clicked, this, &ImportCertDialog::importCertificate);
    // A later choice replaces the path; an existing manager is replaced only when Import is
    // pressed again.
    connect(page, &Primitives::ImportCertPage::fileSelected, this, [this](const QString& path) {
        filePath = path;
        import->setEnabled(true);
    });
    pushPage(page);
}

Primitives::TextButton* ImportCertDialog::importButton() const
{
    return import;
}

void ImportCertDialog::importCertificate()
{
    // Runs from a button: nothing may escape.
    try {
        // The path goes through its UTF-8 bytes into a std::string for std::filesystem::path.
        const QByteArray bytes = filePath.toUtf8();
        // Failures while creating the manager get the same pages as failures during a run.
        manager = Backend::createObjectImportManager(
            tokenId, std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    } catch (...) {
        showStatus(title, failureStatus(std::current_exception()));
        return;
    }
    performImportStep();
}

void ImportCertDialog::performImportStep()
{
    if (!manager) return;  // no file chosen yet
    showStatusPage(
        new StatusDialogPage(title, {StatusDialogPage::Waiting, translateToQString("Importing object"), QString()}));
    // The worker keeps its own reference: a manager replaced meanwhile lives
    // until its run ends. The status is read only once the run has finished.
    auto status = std::make_shared<ImportStatus>(ImportStatus::Done);
    Utils::runDialogWorker(
        this, [running = manager, status] { *status = running->run(); },
        [this, status](std::exception_ptr failure) {
            try {
                if (failure) std::rethrow_exception(failure);
                // processImportStatus throws for an unknown status, which ends on the
                // unknown-error page through failureStatus; for example ObjectExists pushes the
                // overwrite question.
                processImportStatus(*status);
            } catch (...) {
                showStatus(title, failureStatus(std::current_exception()));
            }
        });
}

void ImportCertDialog::processImportStatus(ImportStatus status)
{
    switch (status) {
    case ImportStatus::ObjectExists:
        askToConfirmOverwrite();
        return;
    case ImportStatus::PasswordRequired:
        askForPassword();
        return;
    case ImportStatus::LoginRequired:
        askForLogin();
        return;
    case ImportStatus::Done:
        showStatus(title,
                   {StatusDialogPage::Success, translateToQString("Object was successfully imported"), QString()});
        emit certificateImported();
        return;
    }
    // Reached only for a status value outside the listed cases.
    throw std::runtime_error("unknown import status");
}

void ImportCertDialog::askToConfirmOverwrite()
{
    auto* page = new StatusDialogPage(
        title, {StatusDialogPage::Warning,
                translateToQString("Importing object already exists\non Zorvana. Do you confirm import?"), QString()});
    // Close ends the import; Confirm tells the manager to overwrite and runs it again.
    page->addCloseButton(translateToQString("Close"));
    connect(page->addButton(translateToQString("Confirm")), &Primitives::TextButton::clicked, this,
            [this] { resumeWith([](Backend::ObjectImportManager& importer) { importer.confirmOverwrite(); }); });
    pushPage(page);
}

void ImportCertDialog::askForPassword()
{
    auto* page = new Primitives::ImportPasswordPage(title);
    connect(page, &Primitives::ImportPasswordPage::continuePressed, this,
            [this](const Utils::SecretText& password) {
                // The password reaches only the import manager.
                resumeWith([&password](Backend::ObjectImportManager& importer) {
                    // setPassword takes a std::string, so a plain copy of the secret is made for
                    // the call.
                    std::string bytes(password.view());
                    importer.setPassword(bytes);
                    const Utils::SecretText wiping(bytes);  // takes the bytes over and wipes them
                });
            });
    pushPage(page);
}

void ImportCertDialog::resumeWith(const std::function<void(Backend::ObjectImportManager&)>& answer)
{
    // Runs from a button: nothing may escape.
    try {
        // Reached only from a page pushed after a run, so manager has been created.
        answer(*manager);
    } catch (...) {
        showStatus(title, failureStatus(std::current_exception()));
        return;
    }
    performImportStep();
}

void ImportCertDialog::askForLogin()
{
    // A child dialog; its closeRequested fires however it ends, so onLoginClosed checks the login
    // state itself.
    auto* login = new AskPinDialog(tokenId, Backend::UserType::User,
                                   {title, translateToQString("Enter User PIN-code to import\nobject"),
                                    translateToQString("User authorization unavailable")},
                                   this);
    connect(login, &Primitives::Dialog::closeRequested, this, &ImportCertDialog::onLoginClosed);
    showWidget(login);
}

void ImportCertDialog::onLoginClosed()
{
    // Only the User goes on; a token gone meanwhile closes the dialog as
    // when nobody logged in.
    if (LoginGate::isLoggedInAs(tokenId, Backend::UserType::User)) {
        // The same manager is run again after a successful User login.
        performImportStep();
    } else {
        emit closeRequested();
    }
}
