// Writes one certificate of a token to a file, DER or PEM as the user picks
// on the export page. No login is needed. The file is written whole or not at
// all (the backend writes a temporary file beside it and renames it).
#pragma once

#include "backend/object_id.h"
#include "frontend/primitives/dialog.h"

#include <QString>

#include <exception>

namespace Primitives {
class ExportCertPage;
}

class ExportCertDialog : public Primitives::Dialog {
public:
    explicit ExportCertDialog(Backend::Types::oid_t objectId);

    // Exports to the format and file the page holds now.
    void onFileSelected();

    Primitives::ExportCertPage* exportPage() const;

private:
    void showOutcome(std::exception_ptr failure);

    Backend::Types::oid_t objectId;
    Primitives::ExportCertPage* page;
    QString title;
};
