/*
 * Tests how the Label primitive splits its text into lines of styled segments. The cases cover
 * break tags, newlines, rich-text tags, word wrap and eliding at a given width, height-for-width
 * answers, outside text shown verbatim, bold and colour tags, the fallback for unknown colour ids,
 * and mouse selection with Ctrl+C. LabelInspector reads the lines and segments the label laid out,
 * while widthOf measures text in the labels' own font. A label resized to widthOf("alpha beta")
 * therefore fits exactly those two words on a line.
 */
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace Primitives {

// Reads a label's laid-out lines: each line as its segment texts joined by
// "|", and the font and colour of one segment.
class LabelInspector {
public:
    // The inspector lays the label out when it is built, so it must be made after the label's
    // final size and text are set. That is why a fresh inspector is built after each setText
    // below.
    explicit LabelInspector(Label& label)
        : label(label)
    {
        label.relayout();
        label.relayout();
    }

    QStringList lines() const
    {
        QStringList result;
        // Segments are joined with "|", so a line whose first segment is empty, as before a
        // leading tag, starts with "|".
        for (const auto& line : label.lines) {
            QStringList texts;
            for (const auto& segment : line.segments) {
                texts << segment.text;
            }
            result << texts.join('|');
        }
        return result;
    }
    int weight(int line, int segment) const { return label.lines[line].segments[segment].font.weight(); }
    QColor color(int line, int segment) const { return label.lines[line].segments[segment].color; }
    int layoutHeight() const { return label.layoutHeight; }

private:
    Label& label;
};

} // namespace Primitives

namespace {

using Primitives::Label;
using Primitives::LabelBuilder;
using Primitives::LabelInspector;

constexpr int pixelSize = 14;

// Weight 50 is Qt's normal weight and 75 is bold, the values the weight checks below compare
// against.
QFont labelFont(int weight = 50)
{
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

int widthOf(const QString& text)
{
    return QFontMetrics(labelFont()).horizontalAdvance(text);
}

struct MarkupCase {
    const char* name;
    QString text;
    bool richText;
    bool wordWrap;
    bool elide;
    QString widthOf;    // the label is as wide as this text (empty: wide)
    // The patterns are regular expressions matched against the whole line, so a literal "|" or "."
    // must be escaped.
    QStringList lines;  // patterns of each line's segments joined by "|"
};

TEST(Label, LaysOutMarkupBreaksWrappingAndEliding)
{
    // For example "<b>bold</b> x" with rich text gives the segments "", "bold" and " x", which is
    // the pattern "\|bold\| x". "<BR>" in capitals is not a break.
    const MarkupCase cases[] = {
        {"br breaks without rich text", "one<br>two", false, false, false, {}, {"one", "two"}},
        {"br with slash", "one<br/>two", false, false, false, {}, {"one", "two"}},
        {"br with blank and slash", "one<br />two", false, false, false, {}, {"one", "two"}},
        {"newline", "one\ntwo", false, false, false, {}, {"one", "two"}},
        {"capital BR is text", "one<BR>two", false, false, false, {}, {"one<BR>two"}},
        {"empty paragraphs kept", "a\n\nb", false, false, false, {}, {"a", "", "b"}},
        {"tags are text without rich text", "<b>bold</b> x", false, false, false, {}, {"<b>bold</b> x"}},
        {"tags vanish with rich text", "<b>bold</b> x", true, false, false, {}, {"\\|bold\\| x"}},
        {"colour tag with an unknown id", "<colorId=99>a.p12", true, false, false, {}, {"\\|a\\.p12"}},
        {"empty text", "", false, false, false, {}, {""}},
        {"wrap at the last fitting blank", "alpha beta gamma", false, true, false, "alpha beta", {"alpha beta", "gamma"}},
        {"one long word overflows", "abcdefghij", false, true, false, "abc", {"abcdefghij"}},
        {"wrap and elide", "abcdefghij klm", false, true, true, "abcd", {"a.*\\.\\.\\.", "klm"}},
        {"elide keeps one piece per paragraph", "<b>abcdefghij</b>tail<br>xy", true, false, true, "abcd",
         {"\\|a.*\\.\\.\\.", "xy"}},
        {"elide without wrap", "abcdefghij", false, false, true, "abcd", {"a.*\\.\\.\\."}},
    };
    for (const MarkupCase& c : cases) {
        Label* label = LabelBuilder().text(c.text).richText(c.richText).wordWrap(c.wordWrap).elide(c.elide)
                           .pixelSize(pixelSize).build();
        // Without a reference text the label gets 1000 pixels, enough that nothing wraps or
        // elides.
        label->resize(c.widthOf.isEmpty() ? 1000 : widthOf(c.widthOf), 200);
        LabelInspector inspector(*label);
        const QStringList lines = inspector.lines();
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name << ": " << lines.join(" / ").toStdString();
        if (c.wordWrap) {
            // The height promised for the current width must equal the height actually laid out,
            // or layouts would size the label wrongly.
            EXPECT_EQ(label->heightForWidth(label->width()), inspector.layoutHeight()) << c.name;
        }
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(c.lines[i]));
            EXPECT_TRUE(pattern.match(lines[i]).hasMatch()) << c.name << ": line " << i << " is "
                                                            << lines[i].toStdString();
        }
        delete label;
    }
}

// Layouts size a wrapping label for the width they give it, before it has
// that width; the answer follows the text.
TEST(Label, WrappingLabelsAnswerTheirHeightForAWidth)
{
    Label* label = LabelBuilder().text("alpha beta gamma").wordWrap(true).pixelSize(pixelSize).build();
    // One line is the font's height, so at the width of "alpha" the three words need three lines.
    const int line = QFontMetrics(labelFont()).height();
    EXPECT_TRUE(label->hasHeightForWidth());
    EXPECT_EQ(label->heightForWidth(1000), line);
    EXPECT_EQ(label->heightForWidth(widthOf("alpha beta")), 2 * line);
    EXPECT_EQ(label->heightForWidth(widthOf("alpha")), 3 * line);
    // The answer is worked out from the current text, not cached from the earlier calls.
    label->setText("alpha");
    EXPECT_EQ(label->heightForWidth(widthOf("alpha")), line);
    label->setWordWrap(false);
    EXPECT_FALSE(label->hasHeightForWidth());
    delete label;
}

// A file name or certificate name is outside text: markup and break tags in
// it are shown as they are, even with rich text on; a newline still breaks.
TEST(Label, OutsideTextShowsMarkupAsText)
{
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {"one<br>two", {"one<br>two"}},
        {"a<br />b c", {"a<br />b c"}},
        {"<b>bold</b><colorId=5>red", {"<b>bold</b><colorId=5>red"}},
        {"one\ntwo<br/>", {"one", "two<br/>"}},
    };
    for (const auto& c : cases) {
        Label* label = LabelBuilder().text(c.text).outsideText(true).richText(true).pixelSize(pixelSize).build();
        label->resize(1000, 200);
        LabelInspector inspector(*label);
        EXPECT_EQ(inspector.lines(), c.lines) << c.text.toStdString();
        // Weight 50 shows that a "<b>" in outside text did not make the text bold.
        EXPECT_EQ(inspector.weight(0, 0), 50) << c.text.toStdString();
        EXPECT_EQ(label->text(), c.text);
        delete label;
    }
}

TEST(Label, TagsChangeWeightAndColourOfTheTextAfterThem)
{
    // The label's own weight is 63, yet a closing "</b>" drops to 50, not back to 63.
    Label* label = LabelBuilder().text("<b>x</b>y<bold>z").richText(true).weight(63).pixelSize(pixelSize).build();
    label->resize(1000, 100);
    LabelInspector inspector(*label);
    EXPECT_EQ(inspector.lines(), QStringList{"|x|y|z"});
    EXPECT_EQ(inspector.weight(0, 1), 75);
    EXPECT_EQ(inspector.weight(0, 2), 50) << "a closing bold tag returns to weight 50";
    EXPECT_EQ(inspector.weight(0, 3), 75) << "any tag starting with b is bold";

    label->setText("<b>open<br>still bold");
    // Bold opened before a break tag carries on into the next line.
    EXPECT_EQ(LabelInspector(*label).weight(1, 0), 75);

    label->setText(Primitives::colorIdMarkup("red", 5) + " plain");
    LabelInspector colours(*label);
    EXPECT_EQ(colours.color(0, 1), HelmParams::instance().color(5));
    // A segment with no colour tag holds an invalid colour, which stands for the label's own
    // colour.
    EXPECT_FALSE(colours.color(0, 2).isValid()) << "plain text takes the label's colour";
    // The height comes from the weight-63 font, since the text holds no tag that raises the line.
    EXPECT_EQ(colours.layoutHeight(), QFontMetrics(labelFont(63)).height());
    delete label;
}

// Text from outside can carry any colour id: painting and size hints fall back
// to the label's colour instead of failing.
TEST(Label, UnknownColourIdsPaintInTheDefaultTextColour)
{
    Label* label = LabelBuilder().text("<colorId=99>a.p12").richText(true).pixelSize(24).build();
    label->resize(label->sizeHint());
    EXPECT_GT(label->sizeHint().width(), 0);
    EXPECT_GT(label->minimumSizeHint().height(), 0);
    // Returns the darkest grey level in the grabbed picture. Anything under 100 shows the text was
    // drawn in a dark colour rather than skipped or drawn blank.
    auto darkestPixel = [label] {
        const QImage picture = label->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                darkest = std::min(darkest, qGray(picture.pixel(x, y)));
            }
        }
        return darkest;
    };
    EXPECT_LT(darkestPixel(), 100) << "drawn in #344252, the default text colour";
    label->setText("a.p12");
    // An unknown id set through setColorId falls back the same way as one given in markup.
    label->setColorId(99);
    EXPECT_LT(darkestPixel(), 100);
    delete label;
}

class LabelSelection : public ::testing::Test {
protected:
    // The clipboard starts as "before", so finding it unchanged after Ctrl+C shows that nothing
    // was selected.
    void SetUp() override { QGuiApplication::clipboard()->setText("before"); }

    Label* make(const QString& text, int width)
    {
        Label* label = LabelBuilder().text(text).selectable(true).wordWrap(true).alignment(Qt::AlignLeft | Qt::AlignTop)
                           .pixelSize(pixelSize).build();
        label->resize(width, 100);
        label->show();
        // Grabbing paints the label, which places its lines so the mouse positions below land on
        // text.
        label->grab(); // lays out and places the lines
        return label;
    }
    static void mouse(Label* label, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        const bool move = type == QEvent::MouseMove;
        // A drag's move events report no button that changed but the left button held down,
        // matching what the label reads during a real drag.
        QMouseEvent event(type, at, move ? Qt::NoButton : button, move ? Qt::LeftButton : button, Qt::NoModifier);
        QApplication::sendEvent(label, &event);
    }
    static QString copied(Label* label)
    {
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }
};

TEST_F(LabelSelection, DragSelectsAndCopiesWithoutTheWrapBreak)
{
    // At the width of "alpha" the text wraps into two lines. Dragging from the first line to past
    // the end of the second copies both words, and the blank where the line wrapped is dropped.
    Label* label = make("alpha beta", widthOf("alpha"));
    const int lineHeight = QFontMetrics(labelFont()).height();
    mouse(label, QEvent::MouseButtonPress, QPoint(0, 2));
    mouse(label, QEvent::MouseMove, QPoint(500, lineHeight + 2));
    EXPECT_EQ(copied(label), "alphabeta");
    delete label;
}

TEST_F(LabelSelection, ShortDragsSelectNothingAndFocusLossClears)
{
    Label* label = make("certificate.p12", 1000);
    QSignalSpy clicked(label, &Label::clicked);
    // A right-button press emits clicked and starts no selection.
    mouse(label, QEvent::MouseButtonPress, QPoint(1, 2), Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);
    mouse(label, QEvent::MouseButtonPress, QPoint(1, 2));
    mouse(label, QEvent::MouseMove, QPoint(4, 2));
    EXPECT_EQ(copied(label), "before") << "a 3-pixel drag selects nothing";

    // The point one pixel short of the width of "certif" lies inside the "f", and that letter is
    // included in the copy.
    mouse(label, QEvent::MouseMove, QPoint(widthOf("certif") - 1, 2)); // over the "f"
    EXPECT_EQ(copied(label), "certif");
    QFocusEvent focusOut(QEvent::FocusOut);
    // Losing focus clears the selection, so once the clipboard is reset, Ctrl+C leaves it as
    // "before".
    QApplication::sendEvent(label, &focusOut);
    QGuiApplication::clipboard()->setText("before");
    EXPECT_EQ(copied(label), "before");
    delete label;
}

} // namespace
