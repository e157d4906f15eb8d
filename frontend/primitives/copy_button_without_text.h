// An icon-only copy button: its clicked signal is the owner's cue to copy.
// Icon kind 0 is the dark picture for white backgrounds, 1 the light one;
// any other kind shows no icon.
#pragma once

#include "frontend/primitives/abstract_button.h"

namespace Primitives {

class CopyButtonWithoutText : public AbstractButton {
public:
    CopyButtonWithoutText(QWidget* parent, int iconKind);

protected:
    // The icon child draws itself.
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Primitives
