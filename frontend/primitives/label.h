// The text widget of the whole window: lays out and paints its own text with a
// small inline markup (bold, underline, palette colour), hard line breaks,
// word wrapping, eliding, a fixed line height, nine-way alignment, a disabled
// colour, mouse selection and copying. Made through LabelBuilder.
//
// Markup, read only with rich text on: "<b>"/"</b>" (any tag whose name starts
// with b), "<u>"/"</u>", "<colorId=N>"/"</colorId>" (palette id N; an id the
// palette lacks draws in the label's colour). Line breaks ("\n", "<br>",
// "<br/>", "<br />") always break, except in outside text (a file name, a
// certificate's names): there no markup takes effect and only "\n" breaks.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <optional>

namespace Primitives {

class Label : public QWidget {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    Label(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setRichText(bool on);
    // Text from outside the program: shown exactly as it is (see above).
    void setOutsideText(bool on);
    void setAlignment(int alignment);
    void setWordWrap(bool on);
    void setElide(bool on);
    // Pixels between line tops; 0 takes the font's height.
    void setLineHeight(int pixels);
    // The colour is read from the palette at every paint.
    void setColorId(int id);
    void setColor(const QColor& colour);
    void setDisabledColorId(int id);
    void setDisabledColor(const QColor& colour);
    // Mouse selection and copying with the Copy key.
    void setSelectable(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A wrapping label is as tall as its text wrapped at the width it is
    // given, so a layout sizes its row for the final width in one pass.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    // Any mouse button was pressed on the label.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class LabelInspector; // tests read the laid-out lines

    struct Segment {
        QString text;
        QFont font;
        QColor color; // invalid: the label's colour
        int width = 0;
    };
    struct Line {
        QVector<Segment> segments;
        int width = 0;
        int x = 0;
        int y = 0;
    };
    // A character of a laid-out segment.
    struct TextPosition {
        int line = 0;
        int segment = 0;
        int index = 0;
    };
    // The selected characters from..to (both included) of one segment.
    struct SelectedRange {
        int line;
        int segment;
        int from;
        int to;
    };

    void invalidate();
    void updateHasMarkup();
    int effectiveLineHeight() const;
    QColor labelColor() const;

    // Layout (label_layout.cpp); const because the size hints run it.
    void relayout() const;
    // The lines of the whole text wrapped (or elided) into `available`.
    QVector<Line> layoutText(int available) const;
    void layoutParagraph(const QString& paragraph, QFont& font, QColor& colour, int available,
                         QVector<Line>& into) const;
    void placeLines() const;
    int applyMarkup(const QString& text, int& length, QFont* font, QColor* colour) const;
    // Width hints when wrapping or eliding: the widest markup piece of a
    // paragraph, and of a word ("..." when eliding).
    int naturalTextWidth() const;
    int minimumTextWidth() const;
    int widestPiece(const QStringList& parts) const;

    // Selection (label.cpp).
    std::optional<TextPosition> hitTest(const QPoint& point) const;
    QVector<SelectedRange> selectedRanges() const;
    void paintSelection(QPainter& painter) const;
    void copySelection() const;

    mutable bool layoutInvalid = true;
    mutable bool geometryInvalid = true;
    mutable QVector<Line> lines;
    mutable int layoutHeight = 0;
    mutable int widestLine = 0;
    mutable int natural = 0;
    mutable int minimum = 0;
    // The last heightForWidth answer; -1 when the text or font changed.
    mutable int hfwWidth = -1;
    mutable int hfwHeight = 0;
    mutable std::optional<TextPosition> selectionAnchor;
    mutable std::optional<TextPosition> selectionEnd;

    QString text_;
    QFont labelFont;
    bool selectable = false;
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool richText = false;
    bool outsideText = false;
    bool hasMarkup = false;
    bool wordWrap = false;
    bool elide = false;
    int lineHeight = 0;
    bool colorFromId = false;
    int colorId = 0;
    QColor color;
    QColor disabledColor;
    QPoint pressPoint;
};

} // namespace Primitives
