// The page on which the Admin edits a token's hardware PIN policies and can
// force the User to change the User PIN. Built from a PinPolicies record, it
// gives back the edited record through policies(); the dialog adds the
// applying button and keeps it in step with changeButtonStateUpdated.
#pragma once

#include "frontend/primitives/dialog_page.h"

#include <cstdint>

namespace Primitives {

class CheckBox;
class ComboBox;
class OptionSwitch;

class PinCodePoliciesPage : public DialogPage {
    Q_OBJECT
public:
    // Bits of PinPolicies::flags; bits 6 and 7 carry nothing.
    enum Flag : std::uint8_t {
        DefaultPinAllowed = 1u << 0,
        DigitRequired = 1u << 1,
        UppercaseRequired = 1u << 2,
        LowercaseRequired = 1u << 3,
        SpecialRequired = 1u << 4,
        RepeatingForbidden = 1u << 5,
    };

    struct PinPolicies {
        bool forceUserChange = false;
        bool changePolicies = false;
        // The token's policy record, passed on unchanged: modifiable, minimal
        // PIN length, history depth (0 = no rule), flags.
        bool policiesModifiable = false;
        std::uint8_t minPinLength = 0;
        std::uint8_t historyCount = 0;
        std::uint8_t flags = 0;
        // The choices offered (input only; 0 in the result).
        std::uint8_t minPinLengthFrom = 0;
        std::uint8_t minPinLengthTo = 0;
        std::uint8_t historyCountFrom = 0;
        std::uint8_t historyCountTo = 0;

        bool operator==(const PinPolicies&) const = default;
    };

    PinCodePoliciesPage(const PinPolicies& current, const QString& title, QWidget* parent = nullptr);

    // The record as the controls stand now.
    PinPolicies policies() const;

    OptionSwitch* forceSwitch() const { return forceSwitch_; }
    OptionSwitch* policiesSwitch() const { return policiesSwitch_; }
    ComboBox* lengthChooser() const { return lengthChooser_; }
    ComboBox* historyChooser() const { return historyChooser_; }
    CheckBox* lowercaseBox() const { return lowercase; }
    CheckBox* uppercaseBox() const { return uppercase; }
    CheckBox* digitBox() const { return digit; }
    CheckBox* specialBox() const { return special; }
    CheckBox* repeatingBox() const { return repeating; }
    CheckBox* defaultPinBox() const { return defaultPin; }
    CheckBox* historyBox() const { return history; }

signals:
    // Either switch was toggled: true while at least one of them is on, so
    // there is something to apply.
    void changeButtonStateUpdated(bool enabled);

private:
    QWidget* buildForceBlock(const PinPolicies& current);
    QWidget* buildPoliciesBlock(const PinPolicies& current);
    QWidget* buildPolicyGroup(const PinPolicies& current);

    OptionSwitch* forceSwitch_ = nullptr;
    OptionSwitch* policiesSwitch_ = nullptr;
    ComboBox* lengthChooser_ = nullptr;
    CheckBox* lowercase = nullptr;
    CheckBox* uppercase = nullptr;
    CheckBox* digit = nullptr;
    CheckBox* special = nullptr;
    CheckBox* repeating = nullptr;
    CheckBox* defaultPin = nullptr;
    CheckBox* history = nullptr;
    ComboBox* historyChooser_ = nullptr;
};

} // namespace Primitives
