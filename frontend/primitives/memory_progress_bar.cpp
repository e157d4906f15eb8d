/*
 * Draws the token memory widget. A rounded track runs across the full width, and a brighter
 * rounded fill over it shows the free share of the total. Under the bar, a sentence is drawn as a
 * bold run followed by a regular run. The constructor stores free and total and sizes the widget
 * from the sentence; setFree changes only the free amount and repaints. Each paint rebuilds the
 * sentence and resizes the widget before drawing, so size and text follow the current translation.
 */
#include "frontend/primitives/memory_progress_bar.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Primitives {

namespace {

// Bar thickness in unscaled pixels. The radius of 3 is half of it, so both ends of the track and
// of the fill are fully round.
constexpr int barHeight = 6;
constexpr int barRadius = 3;
// Gap between the bar and the text, counted into the fixed height.
constexpr int barToText = 8;

int scaled(double px)
{
    return HelmParams::scaled(px);
}

QFont textFont(int weight)
{
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(scaled(14));
    font.setWeight(weight);
    return font;
}

// Drawn from the top-left corner, so the bar sits at the top of the widget and the text goes under
// it.
void fillRoundedBar(QPainter& painter, int width, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, scaled(barHeight)), scaled(barRadius), scaled(barRadius));
    painter.fillPath(path, colour);
}

} // namespace

MemoryProgressBar::MemoryProgressBar(std::pair<std::uint32_t, std::uint32_t> freeAndTotalKb, QWidget* parent)
    : QWidget(parent)
    , freeKb(freeAndTotalKb.first)
    , totalKb(freeAndTotalKb.second)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumSize(1, 1);
    setContentsMargins(0, 0, 0, 0);
    updateSize(sentence());
}

void MemoryProgressBar::setFree(std::uint32_t free)
{
    freeKb = free;
    update();
}

std::uint32_t MemoryProgressBar::usedKb() const
{
    // Clamped at 0, because subtracting a larger free amount from an unsigned total would wrap
    // round to a huge number.
    return freeKb > totalKb ? 0 : totalKb - freeKb;
}

int MemoryProgressBar::fillWidth(int width, std::uint32_t freeKb, std::uint32_t totalKb)
{
    // A zero total would divide by zero below, so no fill is drawn.
    if (totalKb == 0) {
        return 0;
    }
    // For example, width 200 with free 300 of total 1000 gives share 0.3 and a fill of 60. Free
    // 1500 of 1000 is capped at share 1, which fills all 200.
    const float share = std::min(1.0f, static_cast<float>(freeKb) / static_cast<float>(totalKb));
    return static_cast<int>(static_cast<float>(width) * share);
}

std::pair<QString, QString> MemoryProgressBar::sentence() const
{
    // For 300 used out of 500, the expected text is '<b>300 KB used</b> out of 500 KB', which
    // splits into '300 KB used' and ' out of 500 KB'.
    QString text = formatToQString("<b>{1,num} KB used</b> out of {2,num} KB", usedKb(), totalKb);
    // The tags are cut out because the two runs are drawn with separate fonts, not as rich text; 3
    // and 4 are the lengths of the opening and closing tags.
    if (text.startsWith(QStringLiteral("<b>"))) {
        text.remove(0, 3);
    }
    const int close = text.indexOf(QStringLiteral("</b>"));
    // Without a closing tag, the whole text becomes the bold run and the regular run is empty.
    if (close < 0) {
        return {text, QString()};
    }
    return {text.left(close), text.mid(close + 4)};
}

void MemoryProgressBar::updateSize(const std::pair<QString, QString>& parts)
{
    const QFontMetrics bold(textFont(63));
    // The height is the bar, the gap and one line of text: the bold line height plus the regular
    // font's descent and underline position, matching the room the paint leaves under the
    // baseline.
    const QFontMetrics normal(textFont(50));
    setFixedHeight(scaled(barHeight) + scaled(barToText) + normal.descent() + normal.underlinePos() +
                   bold.height());
    // The minimum width is the two runs side by side, so the layout never squeezes the widget
    // below the sentence.
    setMinimumWidth(bold.horizontalAdvance(parts.first) + normal.horizontalAdvance(parts.second));
}

void MemoryProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HelmParams& theme = HelmParams::instance();

    fillRoundedBar(painter, width(), theme.color(9));
    const int fill = fillWidth(width(), freeKb, totalKb);
    if (fill > 0) {
        fillRoundedBar(painter, fill, theme.color(8));
    }

    // The translation may have changed since the last paint.
    const auto parts = sentence();
    updateSize(parts);

    const QFont bold = textFont(63);
    const QFont normal = textFont(50);
    const QFontMetrics normalMetrics(normal);
    // The baseline is lifted above the bottom pixel row by the regular font's descent and
    // underline position, the same amounts counted into the fixed height.
    const int baseline = (height() - 1) - normalMetrics.descent() - normalMetrics.underlinePos();
    painter.setPen(theme.color(8));
    painter.setFont(bold);
    painter.drawText(0, baseline, parts.first);
    painter.setFont(normal);
    // The regular run starts where the bold run ends, measured with the bold font it was drawn in.
    painter.drawText(QFontMetrics(bold).horizontalAdvance(parts.first), baseline, parts.second);
}

} // namespace Primitives
