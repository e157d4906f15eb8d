// The single page of the settings dialog: a framed "Control mode" row with an
// on/off switch and, only while control mode is on, the "Save control mode as
// default" check box. The page only reports the user's changes; its owner
// applies them and calls updateContent to show the new state.
#pragma once

#include "frontend/primitives/dialog_page.h"

namespace Primitives {

class SettingsPage : public DialogPage {
    Q_OBJECT
public:
    SettingsPage(bool godMode, bool restoreState, QWidget* parent = nullptr);

    // Builds the content anew for these values in place of the previous one
    // (deleted later); the check box is there only when godMode is true.
    void updateContent(bool godMode, bool restoreState);

signals:
    // The control-mode switch was turned on or off.
    void godModeToggled(bool checked);
    // "Save control mode as default" was checked or unchecked.
    void restoreStateChecked(bool checked);
};

} // namespace Primitives
