// What the PIN-policy dialog and the format dialog share about the policies
// page: the record it opens with and the backend steps that apply its result.
#pragma once

#include "backend/token_types.h"
#include "frontend/primitives/pin_code_policies_page.h"

namespace PinPoliciesFlow {

using PagePolicies = Primitives::PinCodePoliciesPage::PinPolicies;

// Force switch on, policies switch off, the token's policies, minimal lengths
// from the token's minimal User PIN length to 32, history depths 1 to 10.
// std::bad_optional_access when the token reports no policies.
PagePolicies pageRecord(const Backend::Types::Token& info);

// The policy bytes of the page record in the backend's form, and back.
Backend::Types::PinPoliciesInfo toBackend(const PagePolicies& policies);

// Worker steps, in order: the policies when asked for and modifiable, then
// the forced User PIN change when asked for. Needs the Admin logged in.
void apply(Backend::Types::tid_t tid, const PagePolicies& policies);

// Emits the main window's tokenUpdated (from any thread); nothing without a window.
void announceTokenUpdate();

}  // namespace PinPoliciesFlow
