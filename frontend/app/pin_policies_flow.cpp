/*
 * Converts between the token's PIN policies and the policies page's record, and applies a page
 * result through the backend. pageRecord builds the record the page opens with, toBackend turns
 * the page's flag byte back into the backend's named flags, and apply runs the backend steps;
 * announceTokenUpdate tells the main window afterwards.
 */
#include "frontend/app/pin_policies_flow.h"

#include "backend/backend_interface.h"
#include "frontend/app/main_window.h"

#include <cstdint>

namespace PinPoliciesFlow {

namespace {

using Page = Primitives::PinCodePoliciesPage;

// Upper bound of the minimal-length range offered on the page; the lower bound comes from the
// token.
constexpr std::uint8_t maxMinPinLength = 32;
// Bounds of the history-depth range offered on the page.
constexpr std::uint8_t historyFrom = 1;
constexpr std::uint8_t historyTo = 10;

}  // namespace

PagePolicies pageRecord(const Backend::Types::Token& info)
{
    // Callers such as PinPolicyChangerDialog::onSuccessLogin catch the std::bad_optional_access as
    // a std::exception.
    const Backend::Types::PinPoliciesInfo& token = info.pinPolicies.value();
    PagePolicies record;
    // With the forced change on and policy editing off, accepting the page unchanged only forces
    // the User PIN change in apply.
    record.forceUserChange = true;
    record.changePolicies = false;
    record.policiesModifiable = token.modifiable;
    record.minPinLength = token.minPinLength;
    record.historyCount = token.historyDepth;
    // Each backend flag sets one bit: requireDigit and forbidRepeated alone give DigitRequired |
    // RepeatingForbidden, and toBackend reads the same bits back.
    std::uint8_t flags = 0;
    if (token.flags.allowDefault) flags |= Page::DefaultPinAllowed;
    if (token.flags.requireDigit) flags |= Page::DigitRequired;
    if (token.flags.requireUpper) flags |= Page::UppercaseRequired;
    if (token.flags.requireLower) flags |= Page::LowercaseRequired;
    if (token.flags.requireSpecial) flags |= Page::SpecialRequired;
    if (token.flags.forbidRepeated) flags |= Page::RepeatingForbidden;
    record.flags = flags;
    // The page can't set a minimal length below the token's own minimal User PIN length.
    record.minPinLengthFrom = info.minUserPinLength;
    record.minPinLengthTo = maxMinPinLength;
    record.historyCountFrom = historyFrom;
    record.historyCountTo = historyTo;
    return record;
}

Backend::Types::PinPoliciesInfo toBackend(const PagePolicies& policies)
{
    Backend::Types::PinPoliciesInfo info;
    info.modifiable = policies.policiesModifiable;
    info.minPinLength = policies.minPinLength;
    info.historyDepth = policies.historyCount;
    info.flags.allowDefault = (policies.flags & Page::DefaultPinAllowed) != 0;
    info.flags.requireDigit = (policies.flags & Page::DigitRequired) != 0;
    info.flags.requireUpper = (policies.flags & Page::UppercaseRequired) != 0;
    info.flags.requireLower = (policies.flags & Page::LowercaseRequired) != 0;
    info.flags.requireSpecial = (policies.flags & Page::SpecialRequired) != 0;
    info.flags.forbidRepeated = (policies.flags & Page::RepeatingForbidden) != 0;
    return info;
}

void apply(Backend::Types::tid_t tid, const PagePolicies& policies)
{
    // Policies are written only when the page asked for them and the token allows it; otherwise
    // the record's policies are ignored. This step runs before the forced change.
    if (policies.changePolicies && policies.policiesModifiable) Backend::setPinPolicies(tid, toBackend(policies));
    if (policies.forceUserChange) Backend::forceUserPinChange(tid);
}

void announceTokenUpdate()
{
    if (MainWindow* window = getMainWindow()) emit window->tokenUpdated();
}

}  // namespace PinPoliciesFlow
