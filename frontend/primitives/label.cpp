/*
 * A QWidget that draws its own text. Each setter stores a property and calls invalidate, which
 * marks the layout stale, schedules a repaint and asks for a new size hint; relayout then
 * refreshes the lines and segments (each with font, width and optional colour) that paintEvent,
 * hitTest and the size hints read. The colour comes from whichever setter was called last: a
 * palette id, resolved at paint time, or a fixed QColor. When the label is selectable, a press
 * sets the selection anchor and a drag past 4 px sets the end. selectedRanges turns those two
 * positions into character ranges per segment, used both to paint highlights and for Copy. Losing
 * focus clears the selection.
 */
#include "frontend/primitives/label.h"

#include "frontend/common/widget_utils.h"
#include "frontend/primitives/helm_params.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace Primitives {

Label::Label(QWidget* parent)
    : Label(QString(), parent)
{
}

// Default colours are palette ids 1 for text and 3 for disabled text.
Label::Label(const QString& text, QWidget* parent)
    : QWidget(parent)
    , labelFont(font())
    , color(HelmParams::instance().color(1))
    , disabledColor(HelmParams::instance().color(3))
{
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::DefaultType));
    setContentsMargins(0, 0, 0, 0);
    setText(text);
}

QString Label::text() const
{
    return text_;
}

void Label::setText(const QString& text)
{
    text_ = text;
    updateHasMarkup();
    invalidate();
}

void Label::setRichText(bool on)
{
    richText = on;
    updateHasMarkup();
    invalidate();
}

void Label::setOutsideText(bool on)
{
    outsideText = on;
    updateHasMarkup();
    invalidate();
}

void Label::setAlignment(int alignment_)
{
    alignment = alignment_;
    invalidate();
}

void Label::setWordWrap(bool on)
{
    wordWrap = on;
    invalidate();
}

void Label::setElide(bool on)
{
    elide = on;
    invalidate();
}

void Label::setLineHeight(int pixels)
{
    lineHeight = pixels;
    invalidate();
}

void Label::setColorId(int id)
{
    // Repaints only on a real change; switching from a fixed colour to an id always repaints.
    if (colorFromId && colorId == id) {
        return;
    }
    colorFromId = true;
    colorId = id;
    update();
}

void Label::setColor(const QColor& colour)
{
    if (!colorFromId && color == colour) {
        return;
    }
    colorFromId = false;
    color = colour;
    update();
}

void Label::setDisabledColorId(int id)
{
    // The id is turned into a colour at once and does not touch colorFromId.
    disabledColor = HelmParams::instance().color(id);
    update();
}

void Label::setDisabledColor(const QColor& colour)
{
    disabledColor = colour;
    update();
}

void Label::setSelectable(bool on)
{
    selectable = on;
    // ClickFocus lets a click give the label focus, which Copy and the clearing in focusOutEvent
    // depend on.
    setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
    update();
}

void Label::invalidate()
{
    layoutInvalid = true;
    // -1 marks the cached height-for-width as belonging to no width.
    hfwWidth = -1;
    update();
    updateGeometry();
}

QColor Label::labelColor() const
{
    if (!colorFromId) {
        return color;
    }
    // An id the palette lacks falls back to the default text colour.
    const auto& palette = HelmParams::instance().palette();
    const auto found = palette.find(colorId);
    // For example, setColorId(40) paints in colour 1 rather than throwing as color() would.
    return found != palette.end() ? found->second : palette.at(1);
}

QSize Label::sizeHint() const
{
    relayout();
    const QMargins margins = contentsMargins();
    // Wrapping or eliding labels report their natural width; others report their widest line.
    const int width = wordWrap || elide ? natural : widestLine;
    return QSize(width + margins.left() + margins.right(), layoutHeight + margins.top() + margins.bottom());
}

QSize Label::minimumSizeHint() const
{
    relayout();
    const QMargins margins = contentsMargins();
    const int width = wordWrap || elide ? minimum : widestLine;
    return QSize(width + margins.left() + margins.right(), layoutHeight + margins.top() + margins.bottom());
}

void Label::paintEvent(QPaintEvent*)
{
    relayout();
    if (geometryInvalid) {
        // The line count changed: place the lines now rather than paint them
        // unplaced until some later resize.
        relayout();
    }
    const QColor colour = labelColor();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintSelection(painter);
    const int fontHeight = QFontMetrics(labelFont).height();
    for (const Line& line : lines) {
        int x = line.x;
        for (const Segment& segment : line.segments) {
            painter.setFont(segment.font);
            // A disabled label uses the disabled colour for all text. Otherwise a segment's own
            // valid colour wins over the label colour.
            painter.setPen(!isEnabled() ? disabledColor : segment.color.isValid() ? segment.color : colour);
            // The rect is only one font high, and TextDontClip keeps glyphs that reach past it
            // from being cut.
            painter.drawText(QRect(x, line.y, segment.width, fontHeight), Qt::TextDontClip, segment.text);
            x += segment.width;
        }
    }
}

void Label::resizeEvent(QResizeEvent* event)
{
    geometryInvalid = true;
    update();
    // The size hint follows the width: when the new width changes the line
    // count, layouts that read the hint must ask again now, not at the next
    // paint (which may come first and show the text cut off).
    const QMargins margins = contentsMargins();
    // For example, wrapped text of two 20 px lines has a layoutHeight of 40. If a narrower width
    // makes heightForWidth give 60, the hint is refreshed now.
    if (wordWrap && heightForWidth(width()) - margins.top() - margins.bottom() != layoutHeight) {
        updateGeometry();
    }
    QWidget::resizeEvent(event);
}

void Label::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The font is adopted only if it changed, and lineHeight is taken from it only while still
        // 0. The layout is invalidated either way.
        if (font() != labelFont) {
            labelFont = font();
            if (lineHeight == 0) {
                lineHeight = QFontMetrics(labelFont).height();
            }
        }
        invalidate();
    } else if (event->type() == QEvent::ContentsRectChange) {
        invalidate();
    }
    QWidget::changeEvent(event);
}

std::optional<Label::TextPosition> Label::hitTest(const QPoint& point) const
{
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    // A point above the first line maps to the start of the text.
    if (point.y() < lines.first().y) {
        return TextPosition{0, 0, 0};
    }
    const int step = effectiveLineHeight();
    int lineIndex = 0;
    // Line i reaches down to lines[i].y + step. With step 20 and lines at y 0 and 20, y = 25 gives
    // index 1.
    while (lineIndex < lines.size() && point.y() > lines[lineIndex].y + step) {
        ++lineIndex;
    }
    // A point below every line maps to the last character of the last line.
    if (lineIndex == lines.size()) {
        const Line& last = lines.last();
        return TextPosition{lineIndex - 1, last.segments.size() - 1, last.segments.last().text.size() - 1};
    }
    const Line& line = lines[lineIndex];
    int x = line.x;
    for (int s = 0; s < line.segments.size(); ++s) {
        const Segment& segment = line.segments[s];
        // Stops at the first segment whose right edge reaches the point.
        if (x + segment.width >= point.x()) {
            // Characters whose right edge lies left of the point.
            const QFontMetrics metrics(segment.font);
            int index = segment.text.size();
            // Yields the character under the point. With 10 px characters starting at x = 0 and
            // point.x = 25, index drops from 3 (30 ≥ 25) to 2 (20 < 25), the character spanning 20
            // to 30.
            while (index > 0 && x + metrics.horizontalAdvance(segment.text.left(index)) >= point.x()) {
                --index;
            }
            return TextPosition{lineIndex, s, index};
        }
        x += segment.width;
    }
    // A point right of the last segment maps to that line's last character.
    return TextPosition{lineIndex, line.segments.size() - 1, line.segments.last().text.size() - 1};
}

QVector<Label::SelectedRange> Label::selectedRanges() const
{
    QVector<SelectedRange> ranges;
    if (!selectionAnchor || !selectionEnd) {
        return ranges;
    }
    auto at = [](const std::optional<TextPosition>& position, int line, int segment) {
        return position->line == line && position->segment == segment;
    };
    // inside flips at whichever of anchor or end comes first in reading order, so forward and
    // backward drags give the same ranges.
    bool inside = false;
    for (int l = 0; l < lines.size(); ++l) {
        for (int s = 0; s < lines[l].segments.size(); ++s) {
            const int last = lines[l].segments[s].text.size() - 1;
            const bool anchorHere = at(selectionAnchor, l, s);
            const bool endHere = at(selectionEnd, l, s);
            int from = 0;
            int to = last;
            // When both ends are in one segment, the range runs from the smaller index to the
            // larger.
            if (anchorHere && endHere) {
                from = std::min(selectionAnchor->index, selectionEnd->index);
                to = std::max(selectionAnchor->index, selectionEnd->index);
            } else if (anchorHere || endHere) {
                const int index = anchorHere ? selectionAnchor->index : selectionEnd->index;
                if (inside) {
                    to = index;
                } else {
                    from = index;
                }
                inside = !inside;
            } else if (!inside) {
                continue;
            }
            // Clamps indexes that fall outside the segment, for example an anchor past the last
            // character.
            from = std::max(from, 0);
            to = std::min(to, last);
            if (from <= to) {
                ranges.append(SelectedRange{l, s, from, to});
            }
        }
    }
    return ranges;
}

void Label::paintSelection(QPainter& painter) const
{
    const int step = effectiveLineHeight();
    for (const SelectedRange& range : selectedRanges()) {
        const Line& line = lines[range.line];
        int x = line.x;
        for (int s = 0; s < range.segment; ++s) {
            x += line.segments[s].width;
        }
        const Segment& segment = line.segments[range.segment];
        const QFontMetrics metrics(segment.font);
        const int left = x + metrics.horizontalAdvance(segment.text.left(range.from));
        // to + 1 because the range's end is inclusive.
        const int right = x + metrics.horizontalAdvance(segment.text.left(range.to + 1));
        // The highlight covers the full line step, not just the font height.
        painter.fillRect(QRect(left, line.y, right - left, step), QColor(0xb3, 0xd7, 0xff));
    }
}

void Label::copySelection() const
{
    QString copied;
    for (const SelectedRange& range : selectedRanges()) {
        // Segments are joined with nothing between them, lines included.
        copied += lines[range.line].segments[range.segment].text.mid(range.from, range.to - range.from + 1);
    }
    // toStdString converts to UTF-8.
    copyToClipboard(copied.toStdString());
}

void Label::mousePressEvent(QMouseEvent* event)
{
    // clicked is emitted on every press, whether or not the label is selectable.
    emit clicked();
    if (selectable) {
        // Brings the lines up to date so hitTest sees the current layout.
        relayout();
        selectionAnchor = hitTest(event->pos());
        // Clears the old end, so a press alone selects nothing and removes the previous highlight.
        selectionEnd.reset();
        pressPoint = event->pos();
        update();
    }
    QWidget::mousePressEvent(event);
}

void Label::mouseMoveEvent(QMouseEvent* event)
{
    if (selectable) {
        // A move of under 4 px from the press is treated as part of the click.
        if ((event->pos() - pressPoint).manhattanLength() < 4) {
            return;
        }
        selectionEnd = hitTest(event->pos());
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void Label::keyPressEvent(QKeyEvent* event)
{
    // Copy with nothing selected leaves the clipboard alone.
    if (event->matches(QKeySequence::Copy) && selectionAnchor && selectionEnd) {
        copySelection();
    }
    QWidget::keyPressEvent(event);
}

void Label::focusOutEvent(QFocusEvent* event)
{
    if (selectable) {
        selectionAnchor.reset();
        selectionEnd.reset();
        update();
    }
    QWidget::focusOutEvent(event);
}

} // namespace Primitives
