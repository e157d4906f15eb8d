// Text measuring and fitting, colour arithmetic, the label's colour markup and
// the white rounded frame of pop-ups. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QPainter;
class QWidget;

namespace Primitives {

// The size `text` takes in a Label with `font` and markup on (so "<b>" and
// "<br>" count as the label lays them out). Uses one hidden label.
QSize textSize(const QString& text, const QFont& font);

// Shortens `text` in place to the longest prefix that fits `maxWidth` pixels
// together with "..." (just "..." when not even that fits). False when the
// text already fits and is left alone.
bool elideText(QString& text, const QFont& font, int maxWidth);

// Breaks `text` into lines of at most `maxWidth` pixels at single spaces,
// keeping its own "\n" breaks; a word wider than that stands alone.
QString wrapText(const QString& text, const QFont& font, int maxWidth);

// `over` composited on `base` in 8-bit integer arithmetic.
QColor blendColors(const QColor& base, const QColor& over);

// A copy of `colour` with alpha `alpha` (0..1), or alpha times its own alpha
// when `multiply` is set.
QColor withAlphaF(const QColor& colour, double alpha, bool multiply);
// The same with alpha 0..255.
QColor withAlpha(const QColor& colour, int alpha, bool multiply);
// The same with the arguments in the other order, alpha 0..1.
QColor withAlpha(const QColor& colour, bool multiply, double alpha);

// `text` wrapped in the colour markup Label reads with rich text on:
// "<colorId=ID>text</colorId>".
QString colorIdMarkup(const QString& text, int colorId);

// Antialiased rounded rectangle over the whole `size` (radius in unscaled
// pixels): 1-pixel border in palette 11, fill palette 0; the target widget's
// mask is set to the same shape.
void drawRoundedFrame(QPainter& painter, QSize size, QWidget* target, double radius);
// Another name for drawRoundedFrame.
inline void paintRoundedFrame(QPainter& painter, QSize size, QWidget* target, double radius)
{
    drawRoundedFrame(painter, size, target, radius);
}

} // namespace Primitives
