// The page of the touch-button settings dialog: stream signing on or off, how
// long the token waits for a touch and how long a touch is remembered. "Change"
// is enabled only while something differs from the values the page was opened
// with; it hands the chosen values over in changeSettings.
//
// A value outside the offered lists (a wait of 40 seconds, say) is shown as
// an extra entry of its list and chosen, so it is kept unless the user picks
// another value: saving never rewrites it silently.
#pragma once

#include "frontend/primitives/dialog_page.h"

#include <QMetaType>
#include <QString>

#include <cstdint>

namespace Primitives {

class ComboBox;
class OptionSwitch;
class TextButton;

class TouchSettingsPage : public DialogPage {
    Q_OBJECT
public:
    struct TouchSettings {
        std::int32_t streamSigning = 0;    // 1 on, anything else off
        std::int64_t rememberSeconds = 0;  // 0 to 5; 0 = not remembered
        std::int64_t waitSeconds = 0;      // 5 to 30

        bool operator==(const TouchSettings&) const = default;
    };

    TouchSettingsPage(const TouchSettings& current, const QString& title, QWidget* parent = nullptr);

    // "Don't memorize" for 0, else the number and "second"/"seconds".
    static QString secondsText(std::int64_t seconds);

    OptionSwitch* streamSwitch() const { return streamSigning; }
    ComboBox* rememberChooser() const { return remember; }
    ComboBox* waitChooser() const { return wait; }
    TextButton* changeButton() const { return change; }

signals:
    // The chosen values; the dialog writes them to the token.
    void changeSettings(Primitives::TouchSettingsPage::TouchSettings settings);

public slots:
    void onChangeSettingsButtonClicked();
    void onSettingsChanged();

private:
    QWidget* buildStreamRow();

    OptionSwitch* streamSigning = nullptr;
    ComboBox* remember = nullptr;
    ComboBox* wait = nullptr;
    TextButton* change = nullptr;
    bool initialStreamSigning;
    std::int64_t initialRemember;
    std::int64_t initialWait;
    QString initialRememberText;
    QString initialWaitText;
};

} // namespace Primitives

Q_DECLARE_METATYPE(Primitives::TouchSettingsPage::TouchSettings)
