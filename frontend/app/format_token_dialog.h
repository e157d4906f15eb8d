// Formats a token: new label, new or factory default PINs with their minimal
// lengths and retry counts, who may change the User PIN, and on tokens with
// hardware PIN policies those policies and the forced User PIN change right
// after. With askAdminPin the Admin logs in first and the format is
// authorised by that login; without it no Admin PIN is asked for or used.
#pragma once

#include "backend/format_params.h"
#include "backend/token_types.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/format_token_page.h"

#include <QString>

#include <exception>

namespace Primitives {
class PinCodePoliciesPage;
}

class FormatTokenDialog : public Primitives::Dialog {
public:
    FormatTokenDialog(Backend::Types::tid_t tokenId, bool askAdminPin);

    // The login continuation (or called at once): builds the format page.
    void showFormatPage();
    // The format page's Continue: builds the PIN-policies page above it.
    void showPinPoliciesPage();
    // The format page's Format: formats without policies.
    void onFormatRequested();
    // The policies page's Change: formats, then applies the policies.
    void onUpdatePinPolicesRequested();

    Primitives::FormatTokenPage* formatPage() const { return page; }
    Primitives::PinCodePoliciesPage* pinPoliciesPage() const { return policiesPage; }

    // What the page offers for this token: minimal lengths, retry counts,
    // whether the flash warning shows.
    static Primitives::PinSettings::InitOptions initOptions(const Backend::Types::Token& info, bool askAdminPin);

private:
    void startFormat(bool withPolicies);
    void showOutcome(std::exception_ptr failure);

    Primitives::FormatTokenPage* page = nullptr;
    Primitives::PinCodePoliciesPage* policiesPage = nullptr;
    Backend::Types::tid_t tokenId;
    bool askAdminPin;
    QString title;
};
