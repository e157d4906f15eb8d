/*
 * A pill-shaped button drawn by hand from four animated properties: background colour, arrow
 * angle, text opacity and width. Hover and press choose the background through state(), whose
 * values 0, 2 and 4 are the keys of the background animation. A click flips expanded and drives a
 * second group between state 0 and state 1. State 0 is 32 pixels wide, with the arrow at 0 degrees
 * and the text invisible; state 1 is wide enough for the text, with the arrow turned 180 degrees
 * and the text opaque. Each property setter stores its value and repaints.
 */
#include "frontend/primitives/token_list_expander.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace Primitives {

namespace {

constexpr int side = 32;
constexpr int arrowOffset = 6;
constexpr int arrowSize = 20;
constexpr int textTop = 8;
constexpr int textHeight = 16;
constexpr int textRightGap = 10;
constexpr int radius = 16;

int scaled(double px)
{
    return HelmParams::scaled(px);
}

// The arrow rendered at its shown size, sharp on high-density screens too.
QPixmap renderArrow(double pixelRatio)
{
    const int size = scaled(arrowSize);
    // The pixmap is sized in device pixels, the scaled arrow size times the ratio. At scale 1 and
    // ratio 2 it is 40×40, drawn back at 20×20 logical pixels once the ratio is set on it.
    QPixmap pixmap(QSize(size, size) * pixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":images/token_list_expander_arrow"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

} // namespace

TokenListExpander::TokenListExpander(QWidget* parent)
    : AnimatedButton(parent)
    , expansion(new SmartPropertyAnimationGroup(this))
    , arrow(renderArrow(devicePixelRatioF()))
    , textFont(HelmParams::instance().fontFamily())
{
    setFixedHeight(scaled(side));

    const HelmParams& theme = HelmParams::instance();
    addAnimation("background", 200, {{0, theme.color(28)}, {2, theme.color(13)}, {4, theme.color(14)}});

    textFont.setPixelSize(scaled(14));
    textFont.setWeight(50);
    textWidth = textSize(translateToQString("Reduce"), textFont).width();

    expansion->createAnimation(this, "signAngle", 200, {{0, 0.0}, {1, 180.0}});
    expansion->createAnimation(this, "textOpacity", 200, {{0, 0}, {1, 255}});
    // The open width is the arrow offset, the arrow, the measured text and a gap. At scale 1 with
    // "Reduce" 46 pixels wide, that is 6 + 20 + 46 + 10 = 82.
    expansion->createAnimation(
        this, "width", 200,
        {{0, scaled(side)}, {1, scaled(arrowOffset) + scaled(arrowSize) + textWidth + scaled(textRightGap)}});

    connect(this, &QAbstractButton::clicked, this, &TokenListExpander::toggle);

    applyStateImmediately();
    expansion->setStateImmediately(0);
}

bool TokenListExpander::isExpanded() const
{
    return expanded;
}

int TokenListExpander::state() const
{
    if (isDown()) {
        return 4;
    }
    return underMouse() ? 2 : 0;
}

void TokenListExpander::toggle()
{
    expanded = !expanded;
    expansion->setState(expanded ? 1 : 0, false);
}

double TokenListExpander::signAngle() const
{
    return signAngle_;
}

void TokenListExpander::setSignAngle(double degrees)
{
    signAngle_ = degrees;
    update();
}

QColor TokenListExpander::background() const
{
    return background_;
}

void TokenListExpander::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

int TokenListExpander::textOpacity() const
{
    return textOpacity_;
}

void TokenListExpander::setTextOpacity(int alpha)
{
    textOpacity_ = alpha;
    update();
}

void TokenListExpander::setWidth(int width)
{
    setFixedWidth(width);
}

void TokenListExpander::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    const int r = scaled(radius);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width(), height()), r, r);
    painter.fillPath(shape, background_);
    const HelmParams& theme = HelmParams::instance();
    painter.setPen(QPen(theme.color(11), 1));
    // The border rectangle is one pixel smaller, so the right and bottom edges of the 1-pixel pen
    // fall inside the widget.
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), r, r);

    // The arrow turns about its own centre.
    const QRectF arrowRect(scaled(arrowOffset), scaled(arrowOffset), scaled(arrowSize), scaled(arrowSize));
    painter.save();
    painter.translate(arrowRect.center());
    painter.rotate(signAngle_);
    painter.translate(-arrowRect.center());
    painter.drawPixmap(arrowRect.toRect(), arrow);
    painter.restore();

    QColor textColour = theme.color(1);
    textColour.setAlpha(textOpacity_);
    painter.setPen(textColour);
    painter.setFont(textFont);
    // The text box starts right of the arrow. While the button is 32 wide most of the box lies
    // outside and is clipped, and at opacity 0 it is transparent as well.
    painter.drawText(QRect(scaled(arrowOffset) + scaled(arrowSize), scaled(textTop), textWidth, scaled(textHeight)),
                     Qt::AlignCenter, translateToQString("Reduce"));
}

} // namespace Primitives
