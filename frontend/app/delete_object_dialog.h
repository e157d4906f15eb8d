// Deletes one object of a token (a certificate with its key pair, a
// certificate alone, or a key pair) once the User is logged in and has
// confirmed. Objects of storage-only tokens are refused with the reason.
#pragma once

#include "backend/object_id.h"
#include "backend/object_types.h"
#include "backend/types.h"
#include "frontend/primitives/dialog.h"

#include <QString>

#include <cstdint>
#include <exception>

class DeleteObjectDialog : public Primitives::Dialog {
    Q_OBJECT
public:
    // Reads the object on the GUI thread; a failure there leaves the
    // constructor for the opener to report. Later failures end on a status page.
    DeleteObjectDialog(Backend::Types::tid_t tokenId, Backend::Types::oid_t objectId);

signals:
    // The object was deleted (emitted after the success page is shown).
    void objectDeleted();

public slots:
    // Starts the deletion (the confirmation page's Delete).
    void onDeleteClicked();

private:
    // The confirmation page, or the refusal for a storage-only token.
    void showDeletePage(const Backend::Types::Object& info);
    void showOutcome(std::exception_ptr failure);

    Backend::Types::oid_t objectId;
    Backend::Types::tid_t tokenId;
    std::int32_t objectType;
    QString title;
};
