// The single page of the about dialog: logo, product and maker names, the
// version, the four support and help links, and the rights lines; "Close"
// asks to close the dialog. The link addresses come from LinkSettings.
#pragma once

#include "frontend/primitives/dialog_page.h"

namespace Primitives {

class AboutProgramPage : public DialogPage {
    Q_OBJECT
public:
    explicit AboutProgramPage(QWidget* parent = nullptr);
};

} // namespace Primitives
