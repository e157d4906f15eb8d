/*
 * Implements the token tile with two sets of animations: the button's state animations for
 * background and frame colour, and a separate two-state group (0 collapsed, 1 extended) that moves
 * margins, width and text opacity together. The model name is wrapped once, and the label is split
 * into at most two lines whenever it is set. setWidth turns the animated width into a height that
 * grows with the share of the way from collapsed to extended. paintEvent draws the rounded fill
 * and frame, the centred picture, then the model and name lines faded by the text opacity.
 */
#include "frontend/primitives/token.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"
#include "frontend/primitives/token_pictures.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace Primitives {

namespace {

constexpr int collapsedWidth = 80;
constexpr int extendedWidth = 182;
constexpr int collapsedMargins = 8;
constexpr int extendedMargins = 16;
constexpr int pictureSize = 64;
constexpr int pictureToText = 8;
constexpr int lineHeight = 20;
constexpr int radius = 8;

int scaled(double px)
{
    return HelmParams::scaled(px);
}

// Text width of the extended tile inside its margins.
int availableTextWidth()
{
    // Example at scale 1: 182 - 2 * 16 = 150 pixels.
    return scaled(extendedWidth) - 2 * scaled(extendedMargins);
}

QFont themeFont(int pixelSize, int weight)
{
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(scaled(pixelSize));
    font.setWeight(weight);
    return font;
}

// Looks the kind up in tokenPictures(); an unknown kind gives an empty path.
QString picturePath(int kind)
{
    const auto& pictures = tokenPictures();
    const auto found = pictures.find(kind);
    return found != pictures.end() ? QString::fromLatin1(found->second) : QString();
}

} // namespace

Token::Token(const TokenItem& item, bool extended, QWidget* parent)
    : AnimatedButton(parent)
    , tid_(item.tid)
    , picture(new QSvgRenderer(picturePath(item.image), this))
    , extension(new SmartPropertyAnimationGroup(this))
    , titleFont(themeFont(16, 63))
    , subtitleFont(themeFont(14, 50))
{
    setAutoExclusive(true);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    const HelmParams& theme = HelmParams::instance();
    // States: 0 normal (transparent), 1 checked, 2 hovered, 3 checked and hovered (palette 13
    // composited over 15), 4 pressed.
    addAnimation("background", 200,
                 {{0, QColor(Qt::transparent)},
                  {1, theme.color(15)},
                  {2, theme.color(13)},
                  {3, blendColors(theme.color(15), theme.color(13))},
                  {4, theme.color(14)}});
    // In the checked states 1 and 3 the frame takes palette 15, the same colour as the checked
    // fill, so a visible palette 11 frame shows on unchecked tiles.
    addAnimation("frameColor", 200,
                 {{0, theme.color(11)}, {1, theme.color(15)}, {2, theme.color(11)}, {3, theme.color(15)},
                  {4, theme.color(11)}});

    // Margins first: the width's write reads them for the height.
    extension->createAnimation(this, "margins", 200, {{0, scaled(collapsedMargins)}, {1, scaled(extendedMargins)}});
    extension->createAnimation(this, "width", 200, {{0, scaled(collapsedWidth)}, {1, scaled(extendedWidth)}});
    // Text opacity runs 0..255: invisible when collapsed, full when extended.
    extension->createAnimation(this, "textOpacity", 200, {{0, 0}, {1, 255}});

    // Wrapped once at the extended text width; these lines do not change afterwards.
    modelLines_ = wrapText(item.model, titleFont, availableTextWidth()).split('\n');
    setName(item.name);

    // Runs after both line lists exist, because writing the width here computes the height from
    // their count.
    extension->setStateImmediately(extended ? 1 : 0);
    applyStateImmediately();
}

std::uint64_t Token::tid() const
{
    return tid_;
}

void Token::setName(const QString& name)
{
    // A label is one line of the token's own text; a break inside it would
    // add lines the tile has no room for.
    QString plain = name;
    plain.replace('\r', ' ').replace('\n', ' ');

    const int available = availableTextWidth();
    const QFontMetrics metrics(subtitleFont);
    if (metrics.horizontalAdvance(plain) <= available) {
        nameLines_ = QStringList{plain};
        return;
    }
    // The first line is the longest prefix narrower than the available width, cut mid-word if need
    // be; the remainder is elided onto a second line, so a label never takes more than two lines.
    int prefix = 0;
    while (prefix < plain.size() && metrics.horizontalAdvance(plain.left(prefix + 1)) < available) {
        ++prefix;
    }
    QString rest = plain.mid(prefix);
    elideText(rest, subtitleFont, available);
    nameLines_ = QStringList{plain.left(prefix), rest};
}

void Token::setExtended(bool extended)
{
    // Unforced, so a toggle made while the group still runs takes effect once that run ends.
    extension->setState(extended ? 1 : 0, false);
}

void Token::setWidth(int width)
{
    setFixedWidth(width);
    // share goes from 0 at the collapsed width to 1 at the extended one and scales only the gap
    // and the text lines; margins and picture always count. Example at scale 1 with two lines:
    // width 80 and margins 8 give 16 + 64 = 80; width 182 and margins 16 give 32 + 64 + 8 + 40 =
    // 144; width 131 and margins 12 give 24 + 64 + 0.5 * 48 = 112.
    const double travel = scaled(extendedWidth) - scaled(collapsedWidth);
    const double share = (width - scaled(collapsedWidth)) / travel;
    const int lines = static_cast<int>(modelLines_.size() + nameLines_.size());
    const double height = 2.0 * margins_ + scaled(pictureSize) + share * (scaled(pictureToText) + scaled(lineHeight) * lines);
    setFixedHeight(static_cast<int>(height));
}

int Token::state() const
{
    // Pressed is checked first, so it wins over checked and hover.
    if (isDown()) {
        return 4;
    }
    if (isChecked()) {
        return underMouse() ? 3 : 1;
    }
    return underMouse() ? 2 : 0;
}

QStringList Token::modelLines() const
{
    return modelLines_;
}

QStringList Token::nameLines() const
{
    return nameLines_;
}

QColor Token::background() const
{
    return background_;
}

void Token::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

QColor Token::frameColor() const
{
    return frameColor_;
}

void Token::setFrameColor(const QColor& colour)
{
    frameColor_ = colour;
    update();
}

int Token::margins() const
{
    return margins_;
}

void Token::setMargins(int margins)
{
    // Only repaints; the height takes the new margins at the next setWidth.
    margins_ = margins;
    update();
}

int Token::textOpacity() const
{
    return textOpacity_;
}

void Token::setTextOpacity(int opacity)
{
    textOpacity_ = opacity;
    update();
}

void Token::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    const int r = scaled(radius);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, width(), height()), r, r);
    painter.fillPath(fill, background_);
    painter.setPen(QPen(frameColor_, 1));
    painter.setBrush(Qt::NoBrush);
    // The frame rectangle is one pixel smaller so the 1-pixel pen stays inside the widget.
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), r, r);

    const int side = scaled(pictureSize);
    // The picture is centred horizontally and sits at the top margin.
    picture->render(&painter, QRectF(width() / 2 - side / 2, margins_, side, side));

    // Each line box starts below the picture and its gap and keeps the extended text width at
    // every tile width; each drawn line moves the box down one line height.
    QRect line(margins_, margins_ + side + scaled(pictureToText), scaled(extendedWidth) - 2 * margins_,
               scaled(lineHeight));
    const double opacity = textOpacity_ / 255.0;
    const HelmParams& theme = HelmParams::instance();
    auto drawLines = [&](const QStringList& lines, const QFont& font, int colourId) {
        painter.setFont(font);
        // textOpacity 0..255 becomes 0..1 and multiplies the palette colour's own alpha.
        painter.setPen(withAlphaF(theme.color(colourId), opacity, true));
        for (const QString& text : lines) {
            painter.drawText(line, Qt::AlignCenter, text);
            line.translate(0, scaled(lineHeight));
        }
    };
    // Model lines come first, name lines below them.
    drawLines(modelLines_, titleFont, 1);
    drawLines(nameLines_, subtitleFont, 2);
}

} // namespace Primitives
