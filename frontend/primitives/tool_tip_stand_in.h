// LOCAL STAND-IN for Primitives::ToolTip, which the window-shell family
// builds in parallel: the same constructor, showToolTip and hideToolTip, a
// white rounded label centred 6 pixels below its anchor inside the anchor's
// window, shown and hidden without its fade and slide. CopyButtonWithoutText
// uses it; swap it for ToolTip (and delete these two files) once both have
// landed.
#pragma once

#include <QWidget>

namespace Primitives {

class ToolTipStandIn : public QWidget {
public:
    ToolTipStandIn(const QString& text, QWidget* anchor, int durationMs, int placement);

    void showToolTip(int slideOffset);
    void hideToolTip();
    bool isShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* anchor;
    bool shown = false;
};

} // namespace Primitives
