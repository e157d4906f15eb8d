/*
 * Measures text by loading it into one lazily made hidden Label and reading its size hint, fits
 * text to a width by eliding or by greedy word wrapping with QFontMetrics, composites and
 * re-alphas colours, builds the label's colour markup, and paints the rounded pop-up frame while
 * cutting the widget's mask to the same shape. Only the measuring label keeps state between calls.
 */
#include "frontend/primitives/text_utils.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace {

const QString ellipsis = QStringLiteral("...");

// The hidden label textSize measures with. It is deleted with the application
// object (a widget must not outlive it), so it is made again for a new one.
Primitives::Label* measuringLabel()
{
    static Primitives::Label* label = nullptr;
    if (label == nullptr) {
        label = new Primitives::Label();
        label->setContentsMargins(0, 0, 0, 0);
        label->setRichText(true);
        // Deleting and nulling the label when the application object goes away lets the next call
        // build a fresh one.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete label;
            label = nullptr;
        });
    }
    return label;
}

} // namespace

QSize Primitives::textSize(const QString& text, const QFont& font)
{
    Label* label = measuringLabel();
    // Text and font are both set on every call because every caller shares this one label.
    label->setText(text);
    label->setFont(font);
    return label->sizeHint();
}

bool Primitives::elideText(QString& text, const QFont& font, int maxWidth)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= maxWidth) {
        return false;
    }
    // Pixels left for characters once the ellipsis is reserved.
    const int available = maxWidth - metrics.horizontalAdvance(ellipsis);
    if (available <= 0) {
        text = ellipsis;
        return true;
    }
    // Starts from an estimated character count, grows it by 5 until the prefix reaches the
    // available width or the text's end, then drops one character at a time until it fits.
    // Example: available 88 and average width 8 give n = 11; if 11 characters take 80 pixels n
    // becomes 16, that prefix takes 120, and chopping trims it back to 88 or less.
    const int average = metrics.averageCharWidth();
    int n = average > 0 ? available / average : 0;
    while (n < text.size() && metrics.horizontalAdvance(text.left(n)) < available) {
        n += 5;
    }
    text.truncate(n);
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > available) {
        text.chop(1);
    }
    text += ellipsis;
    return true;
}

QString Primitives::wrapText(const QString& text, const QFont& font, int maxWidth)
{
    const QFontMetrics metrics(font);
    QString result;
    auto appendLine = [&result](const QString& line) {
        if (!result.isEmpty()) {
            result += '\n';
        }
        result += line;
    };
    // Paragraphs split at "\n" and words at single spaces, so two spaces give an empty word.
    // Greedy: a word that would push the line past maxWidth starts the next line. Example: if "a
    // b" fits and "a b c" does not, "a b c" becomes "a b\nc".
    for (const QString& paragraph : text.split('\n')) {
        QString line;
        for (const QString& word : paragraph.split(' ')) {
            const QString candidate = line.isEmpty() ? word : line + ' ' + word;
            if (metrics.horizontalAdvance(candidate) > maxWidth) {
                appendLine(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        appendLine(line);
    }
    return result;
}

QColor Primitives::blendColors(const QColor& base, const QColor& over)
{
    const int overAlpha = over.alpha();
    auto channel = [overAlpha](int below, int above) {
        // Per channel, over is weighted by its alpha and base by the rest. Example: white base,
        // black over with alpha 128 gives (127 * 255 + 0 * 128) / 255 = 127; the alpha for an
        // opaque base stays 255 - (0 * 127) / 255 = 255.
        return ((255 - overAlpha) * below + above * overAlpha) / 255;
    };
    return QColor(channel(base.red(), over.red()), channel(base.green(), over.green()),
                  channel(base.blue(), over.blue()), 255 - ((255 - base.alpha()) * (255 - overAlpha)) / 255);
}

QColor Primitives::withAlphaF(const QColor& colour, double alpha, bool multiply)
{
    QColor copy = colour;
    // Example: alpha 0.5 with multiply on a colour whose alphaF is 0.5 gives 0.25; without
    // multiply it gives 0.5.
    copy.setAlphaF(multiply ? alpha * colour.alphaF() : alpha);
    return copy;
}

QColor Primitives::withAlpha(const QColor& colour, int alpha, bool multiply)
{
    // The 0..255 value is turned into 0..1 first, so 128 becomes about 0.502.
    return withAlphaF(colour, alpha / 255.0, multiply);
}

QColor Primitives::withAlpha(const QColor& colour, bool multiply, double alpha)
{
    return withAlphaF(colour, alpha, multiply);
}

QString Primitives::colorIdMarkup(const QString& text, int colorId)
{
    // Both placeholders at once: a "%2" inside the text stays as it is.
    return QStringLiteral("<colorId=%2>%1</colorId>").arg(text, QString::number(colorId));
}

void Primitives::drawRoundedFrame(QPainter& painter, QSize size, QWidget* target, double radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = HelmParams::scaled(radius);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), r, r);
    const HelmParams& theme = HelmParams::instance();
    painter.setPen(QPen(theme.color(11), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.fillPath(path, theme.color(0));
    painter.drawPath(path);

    // The mask starts all color0 (hidden) and only the path is filled with color1, so the widget
    // is cut to the rounded shape at its corners.
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter maskPainter(&mask);
    maskPainter.setRenderHint(QPainter::Antialiasing);
    maskPainter.fillPath(path, Qt::color1);
    maskPainter.end();
    target->setMask(mask);
}
