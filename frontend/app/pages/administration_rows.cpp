/*
 * Derives the rows from Token fields and three flags alone, with no widgets and no backend calls.
 * The User PIN row and the name row always exist; the Admin PIN, formatting and (when offered)
 * policy and touch rows appear only in control mode. Whether a button is enabled depends mainly on
 * whether the User or Admin PIN has retries left.
 */
#include "frontend/app/pages/administration_rows.h"

#include "frontend/common/translation.h"

namespace Page {

namespace {

// These are bits 0 and 1 of info.userPinChanger, tested below.
constexpr std::uint64_t userMayChange = 1u << 0;
constexpr std::uint64_t adminMayChange = 1u << 1;

}  // namespace

AdministrationTables administrationTables(const Backend::Types::Token& info, bool godMode, bool hasPinPolicies,
                                          bool hasTouchSettings)
{
    using Action = AdministrationAction;
    const bool userLeft = info.userRetriesLeft != 0;
    const bool adminLeft = info.adminRetriesLeft != 0;
    // For example, with userRetriesLeft 0, adminRetriesLeft 3 and userPinChanger 2, the first
    // clause fails and the second enables Change only in control mode.
    const bool userChangeEnabled = (userLeft && (info.userPinChanger & userMayChange) != 0)
                                   || (godMode && adminLeft && (info.userPinChanger & adminMayChange) != 0);
    // Expiry counts only when the token supports it.
    const bool mustChangeUserPin = info.pinExpirySupported && info.userPinExpired;

    AdministrationTables tables;
    AdministrationRow user{translateToQString("<b>User</b> PIN-code"), QString(),
                           {{N_("Change"), userChangeEnabled, Action::ChangeUserPin}}};
    // Unlock appears only once the User PIN has no retries left, and is enabled only while the
    // Admin PIN still has some.
    if (godMode && !userLeft) user.buttons.push_back({N_("Unlock"), adminLeft, Action::UnlockUserPin});
    tables.pinCodes.push_back(user);
    if (godMode)
        tables.pinCodes.push_back({translateToQString("<b>Admin</b> PIN-code"), QString(),
                                   {{N_("Change"), adminLeft, Action::ChangeAdminPin}}});
    if (godMode && hasPinPolicies)
        tables.pinCodes.push_back({translateToQString("PIN-code policies settings"), QString(),
                                   {{N_("Change"), adminLeft, Action::ChangePinPolicies}}});

    const QString label = info.label.empty() ? translateToQString("Not set") : QString::fromStdString(info.label);
    // The name button stays present when the User PIN must be changed, but its action becomes the
    // must-change message.
    tables.miscellaneous.push_back(
        {translateToQString("Zorvana Name"), label,
         {{N_("Change"), userLeft, mustChangeUserPin ? Action::UserPinChangeRequired : Action::ChangeLabel}}});
    if (godMode && hasTouchSettings)
        tables.miscellaneous.push_back({translateToQString("Touch button settings"), QString(),
                                        {{N_("Change"), adminLeft, Action::ChangeTouchSettings}}});
    // Perform is always enabled; adminLeft only picks the action, so adminRetriesLeft 0 gives
    // FormatWithoutAdminPin.
    if (godMode)
        tables.miscellaneous.push_back(
            {translateToQString("Zorvana Formatting"), QString(),
             {{N_("Perform"), true, adminLeft ? Action::FormatWithAdminPin : Action::FormatWithoutAdminPin}}});
    return tables;
}

}  // namespace Page
