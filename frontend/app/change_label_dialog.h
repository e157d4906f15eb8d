// Writes a new label (the token's name) to a token; needs exactly the User
// logged in, and asks for the User PIN otherwise.
#pragma once

#include "backend/types.h"
#include "frontend/primitives/dialog.h"

#include <QString>

namespace Primitives {
class ChangeLabelPage;
}

class ChangeLabelDialog : public Primitives::Dialog {
public:
    explicit ChangeLabelDialog(const Backend::Types::tid_t& tokenId);

    // Sets the name typed on the page, in the background.
    void onChangeClicked();

    // Null until the User is logged in.
    Primitives::ChangeLabelPage* labelPage() const { return page; }

private:
    void buildLabelPage();

    Backend::Types::tid_t tokenId;
    Primitives::ChangeLabelPage* page = nullptr;
    QString title;
};
