#include "frontend/app/export_cert_dialog.h"

#include "backend/source/backend_interface.h"
#include "frontend/app/object_dialog_flow.h"
#include "frontend/app/utils/run_non_blocking.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/export_cert_page.h"

#include <filesystem>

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
    ObjectDialogs::showWaiting(*this, title, translateToQString("Exporting certificate"));
    // Copies: the page may change while the export runs.
    const std::filesystem::path path = page->path();
    const auto format = static_cast<unsigned>(page->format());
    auto future = Utils::runNonBlocking(
        [](Backend::Types::oid_t oid, const std::filesystem::path& target, unsigned encoding) {
            Backend::exportObject(oid, target, encoding, {});
        },
        objectId, path, format);
    ObjectDialogs::whenFinished(*this, future, [this](Utils::ResHolder<void> result) {
        try {
            result.take();
            showStatus(title, {Primitives::StatusDialogPage::Success,
                               translateToQString("The certificate was successfully exported"), QString()});
        } catch (const Backend::FileSystemErrorException&) {
            showStatus(title, {Primitives::StatusDialogPage::Failed, translateToQString("Specify another path"),
                               translateToQString("Export of the object is not possible")});
        } catch (...) {
            Backend::log("Certificate export failed");
            showStatus(title, ObjectDialogs::unknownError());
        }
    });
}
