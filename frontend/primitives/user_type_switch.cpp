/*
 * Paints a pill-shaped track and a second pill that slides under the chosen UserTypeButton. A
 * QPropertyAnimation drives the rectPos property between unscaled 4 and 168; setRectPos stores the
 * scaled edge that paintEvent reads. onClicked picks the animation's direction from the target
 * segment, records current_ and emits switched.
 */
#include "frontend/primitives/user_type_switch.h"

#include "frontend/primitives/helm_params.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>

namespace Primitives {

namespace {

// 4 equals the layout margin; 168 is 4 plus the 164-pixel segment width, which puts the highlight
// under the second button.
constexpr int highlightLeft = 4;
constexpr int highlightRight = 168;

// A rectangle with fully rounded ends, painted piecewise (two half circles and
// the middle) so that a translucent colour stays even where they meet.
void paintPill(QPainter& painter, const QRect& rect, const QColor& colour)
{
    // Example: a 32-pixel-high rect gives r 16, so each cap is a 16×32 pixmap.
    const int r = rect.height() / 2;
    // A zero-height rect gives r 0 and would need empty pixmaps, so nothing is drawn.
    if (r <= 0) {
        return;
    }
    // Draws a full 2r circle into an r-wide pixmap: circleX 0 keeps its left half, -r its right
    // half, so no pixel is painted twice.
    auto cap = [&](int circleX) {
        QPixmap half(r, rect.height());
        half.fill(Qt::transparent);
        QPainter capPainter(&half);
        capPainter.setRenderHint(QPainter::Antialiasing);
        capPainter.setPen(Qt::NoPen);
        capPainter.setBrush(colour);
        capPainter.drawEllipse(QRect(circleX, 0, 2 * r, 2 * r));
        return half;
    };
    painter.drawPixmap(rect.x(), rect.y(), cap(0));
    // QRect from two points includes both corners, so the middle ends one pixel before the right
    // cap; width 164, r 16 fills x+16 to x+147 and the cap starts at x+148.
    painter.fillRect(QRect(QPoint(rect.x() + r, rect.y()), QPoint(rect.x() + rect.width() - r - 1, rect.bottom())),
                     colour);
    painter.drawPixmap(rect.x() + rect.width() - r, rect.y(), cap(-r));
}

} // namespace

UserTypeSwitch::UserTypeSwitch(QWidget* parent)
    : QWidget(parent)
    , highlight(new QPropertyAnimation(this, "rectPos", this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(HelmParams::scaled(336), HelmParams::scaled(40));
    auto* layout = new QHBoxLayout(this);
    const int margin = HelmParams::scaled(4);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);

    highlight->setDuration(200);
    highlight->setEasingCurve(QEasingCurve::Linear);
    highlight->setStartValue(highlightLeft);
    highlight->setEndValue(highlightRight);

    // addWidget reparents each button to the switch, which makes the two auto-exclusive with each
    // other.
    for (auto element : {UserTypeButton::User, UserTypeButton::Admin}) {
        buttons[element] = new UserTypeButton(element);
        layout->addWidget(buttons[element], 1, Qt::AlignCenter);
        connect(buttons[element], &QAbstractButton::clicked, this, [this, element] { onClicked(element); });
    }
    // Starts the highlight under User, matching the User button's initial checked state.
    setRectPos(highlightLeft);
}

UserTypeButton::UiElement UserTypeSwitch::current() const
{
    return current_;
}

UserTypeButton* UserTypeSwitch::button(UserTypeButton::UiElement element) const
{
    return buttons[element];
}

QPropertyAnimation* UserTypeSwitch::highlightAnimation() const
{
    return highlight;
}

int UserTypeSwitch::rectPos() const
{
    return highlightX;
}

void UserTypeSwitch::setRectPos(int unscaledX)
{
    highlightX = HelmParams::scaled(unscaledX);
    update();
}

void UserTypeSwitch::onClicked(UserTypeButton::UiElement element)
{
    // A click on the segment already chosen neither moves the highlight nor emits.
    if (element == current_) {
        return;
    }
    // Forward runs 4 to 168 (towards Admin), Backward 168 to 4.
    highlight->setDirection(element == UserTypeButton::Admin ? QAbstractAnimation::Forward
                                                             : QAbstractAnimation::Backward);
    // current_ changes before the slide ends, so a second click on the same segment mid-slide is
    // ignored.
    current_ = element;
    // A running slide just turns round.
    highlight->start();
    emit switched(element);
}

void UserTypeSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const HelmParams& theme = HelmParams::instance();
    paintPill(painter, rect(), theme.color(23));
    // The highlight has a button's size, 164×32 scaled, 4 pixels down inside the track.
    paintPill(painter,
              QRect(highlightX, HelmParams::scaled(4), HelmParams::scaled(164), HelmParams::scaled(32)),
              theme.color(0));
}

} // namespace Primitives
