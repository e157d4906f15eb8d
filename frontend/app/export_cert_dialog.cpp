/*
 * Runs a certificate export. The constructor pushes the export page: its file choice triggers
 * onFileSelected, and its rejection closes the dialog. onFileSelected shows a waiting page and
 * calls the backend export on a dialog worker with the page's path and format. showOutcome then
 * shows success, a path failure, or an unknown error.
 */
#include "frontend/app/export_cert_dialog.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/utils/dialog_worker.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/export_cert_page.h"

#include <filesystem>

using Primitives::StatusDialogPage;

ExportCertDialog::ExportCertDialog(Backend::Types::oid_t objectId)
    : Primitives::Dialog(nullptr)
    , objectId(objectId)
    , page(nullptr)
    , title(translateToQString("Export certificate"))
{
    page = new Primitives::ExportCertPage(title);
    connect(page, &Primitives::ExportCertPage::fileSelected, this, &ExportCertDialog::onFileSelected);
    // Cancelling the file choice ends the whole export.
    connect(page, &Primitives::ExportCertPage::dialogRejected, this, &Primitives::Dialog::closeRequested);
    pushPage(page);
}

Primitives::ExportCertPage* ExportCertDialog::exportPage() const
{
    return page;
}

void ExportCertDialog::onFileSelected()
{
    showStatusPage(new StatusDialogPage(
        title, {StatusDialogPage::Waiting, translateToQString("Exporting certificate"), QString()}));
    // Copies: the page may change while the export runs.
    Utils::runDialogWorker(
        this,
        [oid = objectId, path = page->path(), format = static_cast<unsigned>(page->format())] {
            // The format enum is passed to the backend as an unsigned number; the braces pass a
            // default-constructed last argument.
            Backend::exportObject(oid, path, format, {});
        },
        [this](std::exception_ptr failure) { showOutcome(failure); });
}

void ExportCertDialog::showOutcome(std::exception_ptr failure)
{
    if (!failure) {
        showStatus(title, {StatusDialogPage::Success, translateToQString("The certificate was successfully exported"),
                           QString()});
        return;
    }
    // A file-system error means the chosen path could not be written, so the user is told to pick
    // another one; any other failure is logged and shown as an unknown error.
    try {
        std::rethrow_exception(failure);
    } catch (const Backend::FileSystemErrorException&) {
        showStatus(title, {StatusDialogPage::Failed, translateToQString("Specify another path"),
                           translateToQString("Export of the object is not possible")});
    } catch (...) {
        Backend::log("Certificate export failed");
        showStatus(title, DialogStatuses::unknownError());
    }
}
