// The about dialog: the about page and nothing else.
#pragma once

#include "frontend/primitives/dialog.h"

class AboutProgramDialog : public Primitives::Dialog {
public:
    AboutProgramDialog();
};
