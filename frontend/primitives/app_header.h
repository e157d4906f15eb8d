// The strip across the top of the main window: the board picture, a note on
// the control mode and the program version, and the Settings and About
// program buttons, which the window connects.
#pragma once

#include "frontend/primitives/text_button_stand_in.h"

#include <QString>
#include <QWidget>

namespace Primitives {

class Label;

// Until the dialog family's TextButton lands (see text_button_stand_in.h).
using HeaderButton = TextButtonStandIn;

class AppHeader : public QWidget {
public:
    AppHeader(bool controlMode, QWidget* parent = nullptr);

    // Shows the control-mode note in front of the version, or the version alone.
    void setControlMode(bool on);
    QString noteText() const;

    HeaderButton* settingsButton;
    HeaderButton* aboutButton;

private:
    QString controlModeNote;
    QString versionNote;
    Label* label;
};

} // namespace Primitives
