// Edits a token's hardware PIN policies and can force the User to change the
// User PIN; needs the Admin. After a change it tells the main window that the
// token changed.
#pragma once

#include "backend/types.h"
#include "frontend/primitives/dialog.h"

#include <QString>

namespace Primitives {
class PinCodePoliciesPage;
}

class PinPolicyChangerDialog : public Primitives::Dialog {
    Q_OBJECT
public:
    explicit PinPolicyChangerDialog(const Backend::Types::tid_t& tokenId);

    // Null until the Admin is logged in and the page is built.
    Primitives::PinCodePoliciesPage* policiesPage() const { return page; }

public slots:
    // Applies the page's record in the background.
    void updatePinPolices();
    // The login continuation: builds the page once the Admin is logged in.
    void onSuccessLogin();

private:
    Backend::Types::tid_t tokenId;
    QString title;
    Primitives::PinCodePoliciesPage* page = nullptr;
};
