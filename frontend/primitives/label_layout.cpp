// Label's layout pass: markup, paragraphs, wrapping, eliding and placing.
#include "frontend/primitives/label.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"

#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>

namespace {

// "\n", "<br>", "<br/>" or "<br />"; always a break, rich text or not,
// except in outside text, where only "\n" breaks.
const QRegularExpression lineBreak(QStringLiteral("\n|<br ?/?>"));
// Outside text splits paragraphs at this alone, so a literal "<br>" in a file name stays text.
const QRegularExpression newline(QStringLiteral("\n"));
// Any tag whose name starts with b or u, or a colorId tag; capture 1 is the
// value after "=".
const QRegularExpression markupTag(QStringLiteral("</?(?:[bu]|colorId)=?(.*?)>"));

const QRegularExpression& whitespaceRun()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"));
    return pattern;
}

// Rich or plain text also splits words at the "<br>" forms, so a break tag is not measured as part
// of a word. Outside text splits only at whitespace.
const QRegularExpression& wordSeparator(bool outsideText)
{
    static const QRegularExpression pattern(QStringLiteral("\\s+|<br ?/?>"));
    return outsideText ? whitespaceRun() : pattern;
}

int textWidth(const QString& text, const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// Splits a piece too wide for `available` at a whitespace run: the last run
// whose preceding text still fits, else the first run. The run itself is
// dropped; a piece without whitespace stays whole.
void splitForWrap(const QString& piece, const QFont& font, int available, QString& head, QString& tail)
{
    head = piece;
    tail.clear();
    if (textWidth(piece, font) <= available) {
        return;
    }
    // Example: take "aa bb cc" where "aa bb" fits but the whole does not. The first run has the
    // prefix "aa", which fits; the second has "aa bb", which fits too. So head is "aa bb" and tail
    // is "cc". If even "aa" were too wide, the first run is still taken, giving "aa" and "bb cc".
    QRegularExpressionMatch chosen;
    auto runs = whitespaceRun().globalMatch(piece);
    while (runs.hasNext()) {
        const QRegularExpressionMatch run = runs.next();
        if (textWidth(piece.left(run.capturedStart()), font) <= available) {
            chosen = run;
            continue;
        }
        if (!chosen.hasMatch()) {
            chosen = run;
        }
        break;
    }
    if (chosen.hasMatch()) {
        head = piece.left(chosen.capturedStart());
        tail = piece.mid(chosen.capturedEnd());
    }
}

} // namespace

namespace Primitives {

void Label::updateHasMarkup()
{
    // applyMarkup returns at once when this is false, so plain, outside or tag-free text is never
    // scanned for tags during layout.
    hasMarkup = richText && !outsideText && markupTag.match(text_).hasMatch();
}

int Label::effectiveLineHeight() const
{
    return lineHeight > 0 ? lineHeight : QFontMetrics(labelFont).height();
}

// Finds the first markup tag in `text`. It returns the tag's start and sets `length` to the tag's
// size, or returns -1 with `length` untouched. The tag updates *font and *colour for the text
// after it; either pointer may be null to skip that part. Example: "ab<u>cd" returns 2, sets
// length 3 and turns underline on.
int Label::applyMarkup(const QString& text, int& length, QFont* font, QColor* colour) const
{
    if (!hasMarkup) {
        return -1;
    }
    const QRegularExpressionMatch tag = markupTag.match(text);
    if (!tag.hasMatch()) {
        return -1;
    }
    length = tag.capturedLength();
    const QString whole = tag.captured();
    if (font != nullptr) {
        // Tags are told apart by their first characters only, so "<bold>" acts as "<b>".
        if (whole.startsWith(QLatin1String("<b"))) {
            font->setWeight(75);
        } else if (whole.startsWith(QLatin1String("</b"))) {
            font->setWeight(50);
        } else if (whole.startsWith(QLatin1String("<u"))) {
            font->setUnderline(true);
        } else if (whole.startsWith(QLatin1String("</u"))) {
            font->setUnderline(false);
        }
    }
    if (colour != nullptr) {
        if (whole.startsWith(QLatin1String("<c"))) {
            // Label text may come from outside: an id the palette lacks draws
            // in the label's colour instead of failing the paint.
            const auto& palette = HelmParams::instance().palette();
            const auto found = palette.find(tag.captured(1).toInt());
            *colour = found != palette.end() ? found->second : QColor();
        } else if (whole.startsWith(QLatin1String("</c"))) {
            *colour = QColor();
        }
    }
    return tag.capturedStart();
}

// Rebuilds the lines after a text or geometry change. The selection is dropped because its
// positions point into the old lines. The width hints are recomputed only on the text side, since
// they do not depend on the width.
void Label::relayout() const
{
    if (!layoutInvalid && !geometryInvalid) {
        return;
    }
    lines.clear();
    selectionAnchor.reset();
    selectionEnd.reset();
    if ((wordWrap || elide) && layoutInvalid) {
        minimum = minimumTextWidth();
        natural = naturalTextWidth();
    }
    layoutInvalid = false;
    geometryInvalid = false;

    const QMargins margins = contentsMargins();
    lines = layoutText(width() - margins.left() - margins.right());
    widestLine = 0;
    // Line widths are summed from the widths measured in layoutParagraph; widestLine then drives
    // horizontal alignment in placeLines.
    for (Line& line : lines) {
        line.width = 0;
        for (const Segment& segment : line.segments) {
            line.width += segment.width;
        }
        widestLine = std::max(widestLine, line.width);
    }

    const int height = effectiveLineHeight() * lines.size();
    if (height != layoutHeight) {
        // The parent layout asks again; the next pass places the lines.
        layoutHeight = height;
        // Left set so that the next call runs the whole pass again instead of returning early.
        geometryInvalid = true;
        const_cast<Label*>(this)->updateGeometry();
        return;
    }
    placeLines();
}

QVector<Label::Line> Label::layoutText(int available) const
{
    QVector<Line> laidOut;
    // Font and colour run on from paragraph to paragraph, so a tag opened before a break still
    // applies after it.
    QFont font = labelFont;
    QColor colour;
    for (const QString& paragraph : text_.split(outsideText ? newline : lineBreak)) {
        layoutParagraph(paragraph, font, colour, available, laidOut);
    }
    return laidOut;
}

bool Label::hasHeightForWidth() const
{
    return wordWrap;
}

// Lays out a copy of the text at the asked width without touching the shown lines, and remembers
// only the last width. Example: 20-pixel lines, margins of 4 top and bottom, and 3 lines at width
// 200 give 68; asking for 200 again reuses that value.
int Label::heightForWidth(int width) const
{
    if (!wordWrap) {
        return QWidget::heightForWidth(width);
    }
    if (width != hfwWidth) {
        const QMargins margins = contentsMargins();
        const int lineCount = layoutText(width - margins.left() - margins.right()).size();
        hfwWidth = width;
        hfwHeight = effectiveLineHeight() * lineCount + margins.top() + margins.bottom();
    }
    return hfwHeight;
}

void Label::layoutParagraph(const QString& paragraph, QFont& font, QColor& colour, int available,
                            QVector<Line>& into) const
{
    Line line;
    auto append = [&line](const QString& text, const QFont& segmentFont, const QColor& segmentColour) {
        line.segments.append(Segment{text, segmentFont, segmentColour, textWidth(text, segmentFont)});
    };
    QString rest = paragraph;
    while (!rest.isEmpty()) {
        // The look in force before the next tag. applyMarkup switches font and colour for what
        // follows the tag, so the piece in front of the tag keeps this look.
        const QFont segmentFont = font;
        const QColor segmentColour = colour;
        int tagLength = 0;
        const int at = applyMarkup(rest, tagLength, &font, &colour);
        QString piece;
        if (at < 0) {
            piece = rest;
            rest.clear();
        } else {
            piece = rest.left(at);
            rest = rest.mid(at + tagLength);
        }
        // Each tail left by splitForWrap closes the current line and starts a new one. With
        // eliding also on, every head goes through elideText at the full width.
        if (wordWrap) {
            QString head;
            QString tail;
            for (;;) {
                splitForWrap(piece, segmentFont, available, head, tail);
                if (elide) {
                    elideText(head, segmentFont, available);
                }
                append(head, segmentFont, segmentColour);
                if (tail.isEmpty()) {
                    break;
                }
                piece = tail;
                into.append(line);
                line = Line();
            }
        } else if (elide) {
            const bool shortened = elideText(piece, segmentFont, available);
            append(piece, segmentFont, segmentColour);
            // Once elideText reports that it shortened the piece, the rest of the paragraph is
            // dropped, so nothing follows the cut text.
            if (shortened) {
                rest.clear();
            }
        } else {
            append(piece, segmentFont, segmentColour);
        }
    }
    // An empty paragraph, as between two breaks in a row, still gets one empty segment so it takes
    // a line's height.
    if (line.segments.isEmpty()) {
        append(QString(), font, colour);
    }
    into.append(line);
}

void Label::placeLines() const
{
    const QMargins margins = contentsMargins();
    const int available = width() - margins.left() - margins.right();
    const int freeHeight = height() - margins.top() - margins.bottom() - layoutHeight;
    int x0 = margins.left();
    if (alignment & Qt::AlignRight) {
        x0 = margins.left() + available - widestLine;
    } else if (alignment & Qt::AlignHCenter) {
        x0 = margins.left() + (available - widestLine) / 2;
    }
    int y0 = margins.top();
    if (alignment & Qt::AlignBottom) {
        y0 = margins.top() + freeHeight;
    } else if (alignment & Qt::AlignVCenter) {
        y0 = margins.top() + freeHeight / 2;
    }
    const int step = effectiveLineHeight();
    int y = y0 + (step - QFontMetrics(labelFont).height()) / 2;
    for (Line& line : lines) {
        line.y = y;
        y += step;
        line.x = x0;
        if (alignment & Qt::AlignRight) {
            line.x = x0 + (widestLine - line.width);
        } else if (alignment & Qt::AlignHCenter) {
            line.x = x0 + (widestLine - line.width) / 2;
        }
    }
}

// Measures each piece between tags in the font in force before its tag and returns the widest.
// Font changes carry across parts; colour plays no part in widths.
int Label::widestPiece(const QStringList& parts) const
{
    int widest = 0;
    QFont font = labelFont; // carried from part to part
    for (const QString& part : parts) {
        QString rest = part;
        while (!rest.isEmpty()) {
            const QFont pieceFont = font;
            int tagLength = 0;
            const int at = applyMarkup(rest, tagLength, &font, nullptr);
            const QString piece = at < 0 ? rest : rest.left(at);
            rest = at < 0 ? QString() : rest.mid(at + tagLength);
            widest = std::max(widest, textWidth(piece, pieceFont));
        }
    }
    return widest;
}

int Label::naturalTextWidth() const
{
    return widestPiece(text_.split(outsideText ? newline : lineBreak));
}

int Label::minimumTextWidth() const
{
    // An elided label can shrink to the ellipsis alone; otherwise the floor is the widest word.
    if (elide) {
        return textWidth(QStringLiteral("..."), labelFont);
    }
    return widestPiece(text_.split(wordSeparator(outsideText)));
}

} // namespace Primitives
