// The window's own tooltip: a small white rounded label just below an anchor
// widget that fades in while sliding a few pixels into place, and fades out
// the same way. It lives in the anchor's top-level window as a raised child,
// never as a window of its own.
#pragma once

#include <QWidget>

class QPropertyAnimation;

namespace Primitives {

class OpacityAnimation;

class ToolTip : public QWidget {
    Q_OBJECT
public:
    // Placement under the anchor.
    enum Placement { AlignedLeft = 0, Centred = 1, AlignedRight = 2 };

    // Created hidden and without a parent; both animations last `durationMs`.
    ToolTip(const QString& text, QWidget* anchor, int durationMs, int placement);

    // Places the tooltip under the anchor and fades it in, starting
    // `slideOffset` pixels lower (negative: higher). A fade-out under way
    // turns round instead of starting over.
    void showToolTip(int slideOffset);
    // Fades out; the tooltip hides when its slide has run back.
    void hideToolTip();

    bool isShown() const;
    int placement() const;
    QPropertyAnimation* slideAnimation() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Top-left corner in global coordinates for the anchor's current place.
    QPoint globalPosition(QWidget* window) const;
    void runAnimations(int direction);

    int placement_;
    QWidget* anchor;
    OpacityAnimation* fade;
    QPropertyAnimation* slide;
    bool shown = false;
};

} // namespace Primitives
