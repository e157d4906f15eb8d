// The page of the certificate export dialog: the user picks DER or Base64
// (PEM), presses "Export" and chooses the target in a save-file chooser
// whose suffix and filter follow the choice. The page keeps the format and
// file chosen and reports them with fileSelected; the dialog writes the file.
#pragma once

#include "frontend/primitives/dialog_page.h"

#include <filesystem>

namespace Primitives {

class FileDialog;
class RadioButton;

class ExportCertPage : public DialogPage {
    Q_OBJECT
public:
    ExportCertPage(const QString& title, QWidget* parent = nullptr);

    // The encoding of the last file chosen, 0 DER or 1 PEM (the backend's
    // export formats); read only after fileSelected.
    int format() const;
    // The last file chosen, made of the UTF-8 bytes of its name.
    const std::filesystem::path& path() const;

    RadioButton* derOption() const;
    RadioButton* pemOption() const;
    FileDialog* chooser() const;

signals:
    // A file was chosen: format() and path() hold the choice.
    void fileSelected();
    // The save-file chooser was cancelled.
    void dialogRejected();

public slots:
    // Opens the chooser, window-modal, without blocking.
    void onExportClicked();
    void onFileSelected(const QString& path);

private:
    RadioButton* addOption(const QString& text, const QString& suffix);

    RadioButton* der;
    RadioButton* pem;
    FileDialog* chooser_;
    int format_ = 0;
    std::filesystem::path path_;
};

} // namespace Primitives
