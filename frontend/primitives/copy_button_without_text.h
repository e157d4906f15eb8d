// An icon-only copy button: pressing it shows a short "Copied" tooltip under
// it for 1400 ms (a second press restarts the time). The copying itself is
// done by whoever connects to its clicked signal.
#pragma once

#include "frontend/primitives/abstract_button.h"

#include <QPointer>

class QTimer;

namespace Primitives {

class ToolTip;

class CopyButtonWithoutText : public AbstractButton {
public:
    // Icon kind 0: the dark picture for light backgrounds, 1: the light one
    // for the side menu; any other kind shows no icon.
    CopyButtonWithoutText(QWidget* parent, int iconKind);
    ~CopyButtonWithoutText() override;

    ToolTip* toolTip() const;
    QTimer* hideTimer() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Nothing: the icon draws itself.
    void paintEvent(QPaintEvent* event) override;

private:
    // Lives in the anchor's window once shown, so the window may delete it
    // before the button goes.
    QPointer<ToolTip> tip;
    QTimer* timer;
};

} // namespace Primitives
