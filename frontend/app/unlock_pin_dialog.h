// Unblocks the User PIN of a token with the Admin's rights: asks for the
// Admin PIN unless the Admin is logged in, then unblocks at once.
#pragma once

#include "backend/types.h"
#include "frontend/primitives/dialog.h"

#include <QString>

class UnlockPinDialog : public Primitives::Dialog {
public:
    explicit UnlockPinDialog(const Backend::Types::tid_t& tokenId);

    // Starts the unblocking in the background.
    void unblockPin();

private:
    Backend::Types::tid_t tokenId;
    QString title;
};
