// Imports one file (an X.509 certificate in PEM or DER, or a PKCS#12
// container) onto a token through the backend's step-by-step import: each
// run says what it still needs (overwrite confirmation, the container's
// password, a User login), the dialog asks for it and runs again until done.
#pragma once

#include "backend/object_import_manager.h"
#include "backend/types.h"
#include "frontend/primitives/dialog.h"

#include <QString>

#include <functional>
#include <memory>

namespace Primitives {
class TextButton;
}

class ImportCertDialog : public Primitives::Dialog {
    Q_OBJECT
public:
    explicit ImportCertDialog(const Backend::Types::tid_t& tokenId);

    // The file page's Import button (disabled until a file is chosen).
    Primitives::TextButton* importButton() const;

signals:
    // The import finished (emitted once, after its success page is shown).
    void certificateImported();

public slots:
    // Starts a new import of the file last chosen.
    void importCertificate();
    // Runs the import manager once in the background.
    void performImportStep();

private:
    void processImportStatus(Backend::ImportStatus status);
    void askToConfirmOverwrite();
    void askForPassword();
    // Hands the user's answer to the manager, then runs it again.
    void resumeWith(const std::function<void(Backend::ObjectImportManager&)>& answer);
    void askForLogin();
    void onLoginClosed();

    std::shared_ptr<Backend::ObjectImportManager> manager;
    Backend::Types::tid_t tokenId;
    QString title;
    QString filePath;
    Primitives::TextButton* import = nullptr;
};
