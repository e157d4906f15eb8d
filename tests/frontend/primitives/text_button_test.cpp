/*
 * Checks TextButton's geometry and colours for its three types. A table gives each type's height,
 * minimum width and side margin; the first test sets a long text and expects the minimum width to
 * become twice the margin plus the label's measured text width, then shrink back for a short text.
 * The second test forces each button's state with applyStateImmediately and compares its colours
 * against HelmParams palette entries, disabled first, then enabled and checked.
 */
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/text_utils.h"

#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

namespace {

using Primitives::TextButton;

// The ids are the palette entries each state is expected to use; the colours come from the shared
// HelmParams instance.
const QColor& paletteColor(int id)
{
    return HelmParams::instance().color(id);
}

struct TypeCase {
    TextButton::ButtonType type;
    int height;
    int minimumWidth;
    int sideMargin;
};

const TypeCase typeCases[] = {
    {TextButton::Primary, 40, 104, 16},
    {TextButton::Secondary, 40, 86, 16},
    {TextButton::Flat, 32, 58, 12},
};

TEST(TextButton, SizeFollowsTheTypeAndGrowsWithTheText)
{
    const QString longText = QStringLiteral("A rather long text for one button");
    for (const TypeCase& c : typeCases) {
        // The trace tags any failure with the type's enum value.
        SCOPED_TRACE(c.type);
        TextButton button(c.type, QStringLiteral("OK"));
        EXPECT_EQ(button.height(), c.height);
        EXPECT_EQ(button.minimumWidth(), c.minimumWidth);
        EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

        button.setText(longText);
        auto* label = button.findChild<Primitives::Label*>();
        ASSERT_NE(label, nullptr);
        // For Flat this is 24 plus the text width; the width comes from textSize with the button's
        // own label font, so it matches what the button measures.
        const int wide = 2 * c.sideMargin + Primitives::textSize(longText, label->font()).width();
        // Without this, a text shorter than the minimum would let the equality below pass without
        // testing growth.
        ASSERT_GT(wide, c.minimumWidth);
        EXPECT_EQ(button.minimumWidth(), wide);
        EXPECT_EQ(button.height(), c.height);

        button.setText(QStringLiteral("OK"));
        EXPECT_EQ(button.minimumWidth(), c.minimumWidth);
    }
}

TEST(TextButton, DisabledLookByTypeAndCheckedLooksNormal)
{
    TextButton primary(TextButton::Primary, QStringLiteral("Continue"));
    TextButton secondary(TextButton::Secondary, QStringLiteral("Close"));
    TextButton flat(TextButton::Flat, QStringLiteral("Change"));
    for (TextButton* button : {&primary, &secondary, &flat}) {
        button->setEnabled(false);
        // Applying the state at once skips the transitions, so colours can be read without
        // waiting.
        button->applyStateImmediately();
    }
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(primary.graphicsEffect());
    ASSERT_NE(fade, nullptr);
    // Only the primary button is checked for a fade: it goes to 40% opacity and keeps its normal
    // background colour.
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.4);
    EXPECT_EQ(primary.backgroundColor(), paletteColor(7));
    EXPECT_EQ(secondary.borderColor(), paletteColor(28));
    EXPECT_EQ(secondary.textColor(), paletteColor(3));
    EXPECT_EQ(secondary.backgroundColor(), paletteColor(0));
    EXPECT_EQ(flat.backgroundColor(), paletteColor(24));
    EXPECT_EQ(flat.textColor(), paletteColor(3));

    // Checked has no look of its own.
    for (TextButton* button : {&primary, &secondary, &flat}) {
        button->setEnabled(true);
        button->setCheckable(true);
        button->setChecked(true);
        button->applyStateImmediately();
    }
    // Enabling the buttons sets the opacity back to full; checking them leaves the enabled
    // colours.
    EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
    EXPECT_EQ(primary.backgroundColor(), paletteColor(7));
    EXPECT_EQ(secondary.borderColor(), paletteColor(11));
    EXPECT_EQ(secondary.textColor(), paletteColor(1));
    EXPECT_EQ(flat.backgroundColor(), paletteColor(23));
}

} // namespace
