// The page on which the user changes the User or the Admin PIN: the current
// PIN (with, where both may change the User PIN in control mode, a chooser of
// whose PIN it is), the new PIN and its confirmation, the rules the new PIN
// must meet with live indicators, and, when the Admin authorises a User PIN
// change, "Use default PIN-code". The page does not talk to the token: it
// emits the request and the dialog reports a wrong current PIN back.
#pragma once

#include "frontend/common/secret_text.h"
#include "frontend/primitives/dialog_page.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QStackedWidget;

namespace Primitives {

class ComboBox;
class DialogPinEdit;
class DialogPinError;
class OptionSwitch;
class TextButton;

class ChangePinPage : public DialogPage {
    Q_OBJECT
public:
    // What the user asks for; each copy of a PIN wipes its own bytes.
    struct ChangeParam {
        // Whose PIN to change: 0 User, 1 Admin.
        std::int32_t userType = 0;
        // Who logs in with currentPin to authorise the change: 0 User, 1 Admin.
        std::int32_t loginUserType = 0;
        Utils::SecretText currentPin;
        // No value: set the token's default User PIN ("Use default PIN-code").
        std::optional<Utils::SecretText> newPin;
    };

    // Requirement text -> whether a new PIN meets it; listed in text order.
    using Rules = std::map<QString, std::function<bool(const QString&)>>;

    // What the dialog tells the page about the token.
    struct GuiDesc {
        // Whose PIN is changed: 0 User, 1 Admin.
        std::int32_t userType = 0;
        // The application runs in control mode.
        bool controlMode = false;
        // Who may change the User PIN (1 User, 2 Admin, 3 both); only in control mode.
        std::optional<std::uint64_t> userPinChangers;
        // Requirement text -> whether a new PIN meets it; present for a User PIN change.
        std::optional<Rules> rules;
    };

    // Field kinds of pinField().
    enum PinField { CurrentPin = 0, NewPin = 1, Confirmation = 2 };

    // userPinBlocked: the User PIN has no try left (the chooser then stays on the Admin).
    ChangePinPage(const QString& title, const GuiDesc& desc, bool userPinBlocked, QWidget* parent = nullptr);

    DialogPinEdit* pinField(PinField kind) const;
    // Null unless both the User and the Admin may authorise the change.
    ComboBox* userChooser() const { return chooser; }
    // Null without rules.
    DialogPinError* ruleList() const { return rulesView; }
    OptionSwitch* useDefaultSwitch() const { return useDefault; }
    TextButton* changeButton() const { return change; }

signals:
    // The user confirmed a valid request. Passed by reference, so the only
    // copies are the page's own and the receiver's, each wiped as it goes.
    void changePinRequested(const Primitives::ChangePinPage::ChangeParam& param);

public slots:
    // Shows the text under the current PIN field with a red border; an empty text clears it.
    void onEnteredPinError(const QString& err = QString());
    // Checks the fields again and enables "Change" when the request is valid.
    void onPinsModified();
    // Emits the request when it is valid (the "Change" button, Enter in a field).
    void onChangePinRequested();
    // Rebuilds the area under the current PIN for the login chosen and the switch.
    void onUpdatePinMenu();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool loginAsAdmin() const;
    bool usesDefaultPin() const;
    ChangeParam makeChangeParam() const;
    QWidget* buildPinArea();

    std::map<int, DialogPinEdit*> pinFields;
    ComboBox* chooser = nullptr;
    DialogPinError* rulesView = nullptr;
    OptionSwitch* useDefault = nullptr;
    QStackedWidget* areaStack = nullptr;
    TextButton* change = nullptr;
    std::int32_t userType = 0;
    std::optional<std::uint64_t> userPinChangeBy;
    bool chooseLogin = false;
    bool hasRules = false;
    bool canChange = false;
};

} // namespace Primitives

Q_DECLARE_METATYPE(Primitives::ChangePinPage::ChangeParam)
