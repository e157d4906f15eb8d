// The file page of the object import dialog: "Specify file path:", a button
// that opens a chooser of certificate and PKCS#12 files, and a warning that
// certificates of the same key pair are replaced. It reads no file: it
// reports the chosen path, and the dialog adds the button that imports.
#pragma once

#include "frontend/primitives/dialog_page.h"

namespace Primitives {

class FileDialog;
class TextButton;

class ImportCertPage : public DialogPage {
    Q_OBJECT
public:
    ImportCertPage(const QString& title, QWidget* parent = nullptr);

    TextButton* chooseButton() const;
    FileDialog* chooser() const;

signals:
    // The user chose this file (full path); its name now shows on the button.
    void fileSelected(QString path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The chosen file's name on the button, shortened in the middle to fit.
    void showFileName();

    TextButton* choose;
    FileDialog* chooser_;
    QString fileName;
};

} // namespace Primitives
