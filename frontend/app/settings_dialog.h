// The program settings: control mode on or off and whether it is restored at
// the next start. Each change goes to the backend's settings at once; a
// control-mode change is announced through MainWindow::godModeChanged so every
// view that depends on it rebuilds, this dialog's page among them.
#pragma once

#include "frontend/primitives/dialog.h"

#include <exception>

namespace Primitives {
class SettingsPage;
}

class SettingsDialog : public Primitives::Dialog {
public:
    SettingsDialog();

private:
    void onGodModeToggled(bool checked);
    void onRestoreStateChecked(bool checked);
    // Shows the stored values again.
    void refresh();
    // A settings call failed: the page shows the stored values, a warning
    // says the change did not take.
    void reportFailure(const std::exception& failure);

    Primitives::SettingsPage* page;
};
