// The page on which the user sets up a token format: the new name, per user
// type the factory default PIN or a new one with its minimal length and input
// attempts, who may change the User PIN, and on tokens with hardware PIN
// policies whether the policies page follows. It only checks what is typed and
// reports Format or Continue; the dialog reads the form through formatParam.
#pragma once

#include "frontend/common/secret_text.h"
#include "frontend/primitives/dialog_page.h"
#include "frontend/primitives/pin_settings.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace Primitives {

class ComboBox;
class DialogLineEdit;
class OptionSwitch;
class TextButton;
class UserTypeSwitch;

class FormatTokenPage : public DialogPage {
    Q_OBJECT
public:
    // The form's values; each copy of a PIN wipes its own bytes.
    struct FormatParam {
        QString label;
        bool userDefaultPin = true;
        Utils::SecretText userPin;
        std::uint8_t userMinPinLength = 6;
        std::uint8_t userMaxAttempts = 10;
        bool adminDefaultPin = true;
        Utils::SecretText adminPin;
        std::uint8_t adminMinPinLength = 6;
        std::uint8_t adminMaxAttempts = 10;
        // Who may change the User PIN: 1 User, 2 Admin, 3 User and Admin.
        int userPinChangeBy = 3;
    };

    // The PINs a format sets when the user keeps the defaults.
    struct FactoryPins {
        QString user;
        QString admin;
    };

    // The change-right choices: value and message id.
    static const std::vector<std::pair<int, const char*>>& userPinChangeByEntries();

    FormatTokenPage(const PinSettings::InitOptions& options, const FormatParam& defaults, const FactoryPins& factoryPins,
                    bool withPolicies, const QString& title, QWidget* parent = nullptr);

    // The form as it stands now.
    FormatParam formatParam() const;

    DialogLineEdit* nameField() const { return name; }
    UserTypeSwitch* userTypeSwitch() const { return userType; }
    PinSettings* userBlock() const { return userSettings; }
    PinSettings* adminBlock() const { return adminSettings; }
    ComboBox* changeRightChooser() const { return changeRight; }
    // Null without policies.
    OptionSwitch* policiesSwitch() const { return policies; }
    TextButton* continueButton() const { return continue_; }
    TextButton* formatButton() const { return format; }

signals:
    // Format was clicked; the receiver reads formatParam.
    void formatRequested();
    // Continue was clicked (policies follow); the receiver reads formatParam.
    void continueRequested();

public slots:
    // On: Continue takes Format's place in the button row; off: the reverse.
    void onChangePinCodePoliciesToggled(bool enable);
    // Both buttons are enabled only while both PIN blocks are valid.
    void onPinsModified();

private:
    QWidget* buildPinBlocks(const PinSettings::InitOptions& options, const FactoryPins& factoryPins);
    QWidget* buildChangeRight(int userPinChangeBy);
    QWidget* buildPolicies();

    DialogLineEdit* name;
    UserTypeSwitch* userType;
    PinSettings* userSettings = nullptr;
    PinSettings* adminSettings = nullptr;
    ComboBox* changeRight = nullptr;
    OptionSwitch* policies = nullptr;
    TextButton* continue_ = nullptr;
    TextButton* format = nullptr;
};

} // namespace Primitives
