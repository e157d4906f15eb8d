// One block of PIN settings of the format page, shown once per user type: the
// minimal PIN length and the input attempts, and either the factory default
// PIN (the block then shows which PIN the token will have) or a new PIN typed
// twice and checked against the length rule as it is typed.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

namespace Primitives {

class ComboBox;
class DialogPinEdit;
class DialogPinError;
class Label;
class OptionSwitch;

class PinSettings : public QWidget {
    Q_OBJECT
public:
    enum Type : int { User = 0, Admin = 1 };

    // What the format page offers; shared by both blocks.
    struct InitOptions {
        std::uint8_t minPinLengthFrom = 0;
        std::uint8_t minPinLengthTo = 0;
        std::uint8_t attemptsFrom = 0;
        std::uint8_t attemptsTo = 0;
        // The dialog asks for the Admin PIN before the page.
        bool askAdminPin = false;
        // Put the flash-drive warning at the top of the format page.
        bool showFlashWarning = false;
    };

    // `factoryPin` is the PIN the token gets while "Use default PIN-code" is
    // on; the block shows it then, so the user knows the PIN after a format.
    PinSettings(Type type, const InitOptions& options, const QString& factoryPin, QWidget* parent = nullptr);

    // The default switch is on, or the new PIN is confirmed and meets the rule.
    bool isValid() const;
    bool isDefaultPin() const;
    // The new PIN field's text (never the confirmation's).
    QString pin() const;
    int minPinLength() const;
    int maxAttempts() const;

    ComboBox* minLengthChooser() const { return minLength; }
    ComboBox* attemptsChooser() const { return attempts; }
    OptionSwitch* defaultSwitch() const { return defaultPin; }
    DialogPinEdit* newPinField() const { return newPin; }
    DialogPinEdit* confirmField() const { return confirmPin; }
    DialogPinError* ruleList() const { return rules; }
    Label* factoryPinLabel() const { return factoryPinNote; }
    QWidget* pinGroup() const { return group; }

signals:
    // A PIN field changed (after the fields were checked).
    void pinsModified();
    // The default switch toggled to `enable`.
    void defaultPinToggled(bool enable);

private:
    DialogPinError* createPinError(const QString& minLengthText) const;
    void validatePins();

    Type type;
    ComboBox* minLength;
    ComboBox* attempts;
    OptionSwitch* defaultPin;
    DialogPinEdit* newPin;
    DialogPinEdit* confirmPin;
    DialogPinError* rules = nullptr;
    Label* factoryPinNote;
    QWidget* group;
    bool valid = false;
};

} // namespace Primitives
