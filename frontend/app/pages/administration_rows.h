// What the administration page shows for a token: its two tables of action
// rows, with each button's caption, enabled state and action, worked out
// from the token information, control mode and whether the token offers PIN
// policies and touch settings. Plain data, so the rules can be read without
// building widgets.
#pragma once

#include "backend/token_types.h"

#include <QString>

#include <vector>

namespace Page {

enum class AdministrationAction {
    ChangeUserPin,
    UnlockUserPin,
    ChangeAdminPin,
    ChangePinPolicies,
    ChangeLabel,
    // The User PIN must be changed first: the message offering the change.
    UserPinChangeRequired,
    ChangeTouchSettings,
    // Format with an Admin login first (the Admin PIN has tries left) ...
    FormatWithAdminPin,
    // ... or without any Admin PIN (it is blocked).
    FormatWithoutAdminPin,
};

struct AdministrationButton {
    const char* text;  // message id
    bool enabled;
    AdministrationAction action;

    bool operator==(const AdministrationButton&) const = default;
};

struct AdministrationRow {
    QString title;        // translated; may hold bold markup
    QString description;  // translated; null: none
    std::vector<AdministrationButton> buttons;
};

struct AdministrationTables {
    std::vector<AdministrationRow> pinCodes;       // "PIN-codes management"
    std::vector<AdministrationRow> miscellaneous;  // "Miscellaneous"
};

AdministrationTables administrationTables(const Backend::Types::Token& info, bool godMode, bool hasPinPolicies,
                                          bool hasTouchSettings);

}  // namespace Page
