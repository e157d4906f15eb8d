/*
 * Maps each AdministrationAction to a new dialog for the token and says which of those dialogs
 * follow the token's lifetime.
 */
#include "frontend/app/pages/administration_openers.h"

#include "frontend/app/change_label_dialog.h"
#include "frontend/app/change_pin_dialog.h"
#include "frontend/app/format_token_dialog.h"
#include "frontend/app/pin_policy_changer_dialog.h"
#include "frontend/app/touch_settings_dialog.h"
#include "frontend/app/unlock_pin_dialog.h"

namespace AdministrationOpeners {

Primitives::Dialog* createDialog(Page::AdministrationAction action, Backend::Types::tid_t tid)
{
    using Action = Page::AdministrationAction;
    // Every enumerator has a case, so the final return is reached only for a value outside the
    // enum.
    switch (action) {
    case Action::ChangePinPolicies:
        return new PinPolicyChangerDialog(tid);
    case Action::ChangeTouchSettings:
        return new TouchSettingsDialog(tid);
    case Action::FormatWithAdminPin:
        // The flag follows the action: true for FormatWithAdminPin and false for
        // FormatWithoutAdminPin.
        return new FormatTokenDialog(tid, true);
    case Action::FormatWithoutAdminPin:
        return new FormatTokenDialog(tid, false);
    case Action::ChangeUserPin:
        return new ChangePinDialog(tid, Backend::UserType::User);
    case Action::UnlockUserPin:
        return new UnlockPinDialog(tid);
    case Action::ChangeAdminPin:
        return new ChangePinDialog(tid, Backend::UserType::Admin);
    case Action::ChangeLabel:
        return new ChangeLabelDialog(tid);
    case Action::UserPinChangeRequired:
        return nullptr;
    }
    return nullptr;
}

bool boundToToken(Page::AdministrationAction action)
{
    // Every action except ChangePinPolicies counts as bound, including UserPinChangeRequired,
    // which never gets a dialog.
    return action != Page::AdministrationAction::ChangePinPolicies;
}

}  // namespace AdministrationOpeners
