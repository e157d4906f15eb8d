// The strip across the top of the main window: the board picture, a note on
// the control mode and the program version, and the Settings and About
// program buttons, which the window connects.
#pragma once

#include "frontend/primitives/text_button.h"

#include <QString>
#include <QWidget>

namespace Primitives {

class Label;

class AppHeader : public QWidget {
public:
    AppHeader(bool controlMode, QWidget* parent = nullptr);

    // Shows the control-mode note in front of the version, or the version alone.
    void setControlMode(bool on);
    QString noteText() const;

    TextButton* settingsButton;
    TextButton* aboutButton;

private:
    QString controlModeNote;
    QString versionNote;
    Label* label;
};

} // namespace Primitives
