// The token tile: its two looks, its visual states, its pictures and how it
// fits a label into two lines.
#include "frontend/common/token_model_names.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"
#include "frontend/primitives/token.h"
#include "frontend/primitives/token_pictures.h"
#include "tests/frontend/primitives/shell_test_support.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

using Primitives::Token;
using Primitives::TokenItem;

// Builds a TokenItem with id 7, the given label and a fixed model text. The picture kind is taken
// as a plain int and cast, so a test can pass a kind the enum does not name, such as 42.
TokenItem item(const QString& name, int kind = Token::Usb)
{
    return {7, name, "Zorvana VPX 3.0 (A)", static_cast<Token::ImageType>(kind)};
}

// Looks colours up by their HelmParams id, so the expectations follow the palette rather than
// fixed RGB values.
QColor colour(int id)
{
    return HelmParams::instance().color(id);
}

// The font the label tests measure with: 14 px at weight 50. The width checks on name lines hold
// only while the tile lays out its label in this same font.
QFont subtitleFont()
{
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(14);
    font.setWeight(50);
    return font;
}

// The collapsed tile is an 80×80 picture with margins of 8 and hidden text. The extended tile is
// 182 wide, and its height is 144 = 104 + 20 × 2: one model line and one name line, 20 pixels
// each, on a base of 104.
TEST(Token, CollapsedAndExtendedLooksHaveTheirSizes)
{
    Token collapsed(item("Work"), false);
    EXPECT_EQ(collapsed.size(), QSize(80, 80));
    EXPECT_EQ(collapsed.margins(), 8);
    EXPECT_EQ(collapsed.textOpacity(), 0);

    Token extended(item("Work"), true);
    EXPECT_EQ(extended.modelLines().size(), 1);
    EXPECT_EQ(extended.nameLines().size(), 1);
    EXPECT_EQ(extended.size(), QSize(182, 144));
    EXPECT_EQ(extended.textOpacity(), 255);

    // Collapsing animates back to the picture tile.
    extended.setExtended(false);
    // The three animations end on the same tick, in no fixed order.
    ASSERT_TRUE(ShellTest::settle([&] { return extended.size() == QSize(80, 80) && extended.textOpacity() == 0; }));
    // Margins are checked only after the size and opacity animations have settled; during the
    // collapse they may still be moving.
    EXPECT_EQ(extended.margins(), 8);
}

// State numbers as the test reads them: 0 is plain, 2 is hovered, 3 is checked and hovered, and 1
// is checked. Enabled does not enter into it.
TEST(Token, VisualStatesFollowCheckAndHoverButNotEnabled)
{
    Token tile(item("Work"), true);
    // Plain state: no fill, and the frame in colour 11.
    EXPECT_EQ(tile.state(), 0);
    EXPECT_EQ(tile.background(), QColor(Qt::transparent));
    EXPECT_EQ(tile.frameColor(), colour(11));

    ShellTest::hover(&tile, true);
    EXPECT_EQ(tile.state(), 2);
    // The background animates, so the test polls until it reaches colour 13 instead of reading it
    // at once.
    ASSERT_TRUE(ShellTest::settle([&] { return tile.background() == colour(13); }));
    EXPECT_EQ(tile.frameColor(), colour(11)) << "the same in both states";

    tile.setChecked(true); // the current token
    EXPECT_EQ(tile.state(), 3);
    // Checked while hovered, the background is blendColors of colours 15 and 13, and the frame
    // switches to 15.
    ASSERT_TRUE(ShellTest::settle([&] {
        return tile.background() == Primitives::blendColors(colour(15), colour(13)) && tile.frameColor() == colour(15);
    }));

    ShellTest::hover(&tile, false);
    // Leaving a checked tile drops only the hover part: state 1, and a background of plain colour
    // 15.
    EXPECT_EQ(tile.state(), 1);
    ASSERT_TRUE(ShellTest::settle([&] { return tile.background() == colour(15); }));

    // A disabled tile keeps its look but takes no click.
    tile.setEnabled(false);
    // Disabling a checked tile keeps state 1, so its look does not change.
    EXPECT_EQ(tile.state(), 1);
    // An unchecked, disabled tile ignores a real mouse click: no clicked signal, and it stays
    // unchecked.
    Token other(item("Other"), true);
    other.setEnabled(false);
    EXPECT_EQ(other.state(), 0);
    QSignalSpy clicked(&other, &QAbstractButton::clicked);
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(other.isChecked());
}

TEST(Token, EveryPictureKindHasItsPictureAndOthersNone)
{
    // One picture path per kind 0 to 7, indexed by kind in the order of the names below.
    ASSERT_EQ(Primitives::tokenPictures().size(), 8u);
    const char* names[] = {"token_nfc", "token_nfc_usb", "token_usb_flash", "token_usb",
                           "token_iso", "token_other",   "token_bad",       "token_tls"};
    for (int kind = 0; kind < 8; ++kind) {
        EXPECT_EQ(Primitives::tokenPictures().at(kind), QString(":images/") + names[kind]);
        Token tile(item("Work", kind), false);
        // Each tile owns a QSvgRenderer child. isValid reports whether that kind's picture
        // resource loaded.
        EXPECT_TRUE(tile.findChild<QSvgRenderer*>()->isValid()) << "kind " << kind;
    }
    // Kind 42 is past the table. Its renderer is invalid, but the tile still takes the extended
    // size, emits clicked and paints.
    Token unknown(item("Work", 42), true);
    EXPECT_FALSE(unknown.findChild<QSvgRenderer*>()->isValid());
    EXPECT_EQ(unknown.size(), QSize(182, 144));
    QSignalSpy clicked(&unknown, &QAbstractButton::clicked);
    QTest::mouseClick(&unknown, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(unknown.grab().isNull());
}

// The model line uses a 16 px, weight 63 title font and must fit into 150 pixels. Every known
// model is checked, plus model 1000.
TEST(Token, EveryModelNameWrapsInsideTheTile)
{
    QFont title(HelmParams::instance().fontFamily());
    title.setPixelSize(16);
    title.setWeight(63);
    const QFontMetrics metrics(title);

    auto names = tokenModelNames();
    // emplace leaves an existing entry alone. tokenModelName(1000) gives the fallback name, which
    // the last check shows equals the name for model 0.
    names.emplace(1000, tokenModelName(1000)); // a model the table lacks
    for (const auto& [model, name] : names) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        Token tile({1, "Work", QString::fromStdString(name), Token::Usb}, true);
        const QStringList lines = tile.modelLines();
        // Joining the lines with single spaces gives back the whole name. So the tile breaks only
        // at spaces and drops no word.
        EXPECT_EQ(lines.join(' '), QString::fromStdString(name));
        for (const QString& line : lines) {
            // A line may be wider than 150 only when it is a single word with no space to break
            // at.
            EXPECT_TRUE(metrics.horizontalAdvance(line) <= 150 || !line.contains(' ')) << line.toStdString();
        }
        // Height is 104 plus 20 per line, counting the model lines and the one name line. For
        // example, two model lines give 104 + 20 × 3 = 164.
        EXPECT_EQ(tile.size(), QSize(182, 104 + 20 * static_cast<int>(lines.size() + 1)));
    }
    EXPECT_EQ(tokenModelName(1000), tokenModelName(0));
}

TEST(Token, LabelsFillAFirstLineAndElideTheSecond)
{
    // The name lines have 150 pixels of width available in the subtitle font.
    const QFontMetrics metrics(subtitleFont());
    const int available = 150;

    // Exactly the available width stays on one line; one more character splits.
    QString exact;
    // Grows a run of 'i' until one more would pass 150, so exact is the widest such run that still
    // fits.
    while (metrics.horizontalAdvance(exact + 'i') <= available) {
        exact += 'i';
    }
    // Guards the case where not even one 'i' fits, which would leave exact empty.
    ASSERT_EQ(metrics.horizontalAdvance(exact) <= available, true);
    Token tile(item(exact), true);
    EXPECT_EQ(tile.nameLines(), QStringList{exact});

    // Far too wide for two lines, so the first line is filled and the rest is cut, ending in "..."
    // and still within 150.
    const QString longer = exact + "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii";
    tile.setName(longer);
    ASSERT_EQ(tile.nameLines().size(), 2);
    EXPECT_LT(metrics.horizontalAdvance(tile.nameLines()[0]), available);
    EXPECT_TRUE(tile.nameLines()[1].endsWith("..."));
    EXPECT_LE(metrics.horizontalAdvance(tile.nameLines()[1]), available);

    // The height follows the new line count at the next width change.
    tile.setWidth(182);
    // setName alone does not resize the tile. After setWidth, one model line and two name lines
    // give 104 + 20 × 3 = 164.
    EXPECT_EQ(tile.height(), 104 + 20 * 3);
}

TEST(Token, LabelsAreShownAsTheirOwnText)
{
    // Markup and line breaks in a token's label are characters like any other.
    Token tile(item("<b>Bold</b>\nsecond"), true);
    // The newline becomes a space, and the tags stay as literal text.
    EXPECT_EQ(tile.nameLines(), QStringList{"<b>Bold</b> second"});
    tile.setName("<colorId=5>x</colorId>");
    EXPECT_EQ(tile.nameLines(), QStringList{"<colorId=5>x</colorId>"});
}

} // namespace
