/*
 * Checks HelmParams, the app-wide theme singleton. It covers how its scaled() rule turns a length
 * into whole pixels at several scale factors, the fixed palette and its refusal of unknown ids,
 * page margins that ignore the scale, and themeUpdated firing on every setTheme. The scale is
 * global state, so ScaleGuard sets it for one scope and restores 1.0 afterwards, keeping later
 * tests at the default.
 */
#include "frontend/primitives/helm_params.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ScaleGuard {
public:
    explicit ScaleGuard(double scale) { HelmParams::setScale(scale); }
    ~ScaleGuard() { HelmParams::setScale(1.0); }
};

TEST(HelmParams, PixelRuleRoundsAndNeverLosesANonZeroLength)
{
    struct Case { double scale; double px; int expected; };
    // For example 3 at scale 0.5 gives 1.5, which rounds to 2, and -3 gives -2. 2 at scale 0.2
    // gives 0.4, which is kept at 1 rather than rounded to 0. A length as tiny as 1e-12 still
    // yields 0.
    const Case cases[] = {
        {1.0, 48, 48}, {1.0, 0, 0}, {1.0, 1.5, 2}, {1.0, 0.3, 1},
        {0.5, 1, 1},   {0.5, 3, 2}, {0.5, 48, 24}, {0.5, 0, 0}, {0.5, -3, -2},
        {0.2, 2, 1},   {0.2, 10, 2}, {0.2, 0, 0},  {0.2, 1e-12, 0},
    };
    for (const Case& c : cases) {
        // The guard is built inside the loop, so the scale returns to 1.0 after every case.
        ScaleGuard scale(c.scale);
        EXPECT_EQ(HelmParams::scaled(c.px), c.expected) << "scale " << c.scale << ", length " << c.px;
    }
}

TEST(HelmParams, PaletteHoldsThirtyThreeColoursAndRefusesOthers)
{
    const HelmParams& theme = HelmParams::instance();
    EXPECT_EQ(theme.palette().size(), 33u);
    EXPECT_EQ(theme.color(28), QColor(255, 255, 255, 0));
    EXPECT_EQ(theme.color(31), QColor(2, 4, 6, 101));
    EXPECT_EQ(theme.color(1), QColor(0x34, 0x42, 0x52, 254));
    for (int opaque : {0, 1, 4, 5, 6, 7, 8, 11, 16, 17, 18, 20, 21, 29, 30}) {
        EXPECT_EQ(theme.color(opaque).alpha(), 254) << opaque;
    }
    // Ids just past each end of the 33-entry palette throw runtime_error instead of returning a
    // colour.
    for (int unknown : {33, -1}) {
        try {
            theme.color(unknown);
            ADD_FAILURE() << unknown << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Unknown color id");
        }
    }
}

TEST(HelmParams, PageMarginsStayUnscaledAndSetThemeAlwaysSignals)
{
    HelmParams& theme = HelmParams::instance();
    {
        ScaleGuard scale(0.5);
        // Even at scale 0.5 the margins stay 24 pixels.
        EXPECT_EQ(theme.pageMargins(), QMarginsF(24, 0, 24, 0));
    }
    QSignalSpy updated(&theme, &HelmParams::themeUpdated);
    // Setting the theme already in force still emits, so listeners are refreshed every time.
    theme.setTheme(0);
    theme.setTheme(0);
    EXPECT_EQ(updated.count(), 2);
    EXPECT_EQ(theme.theme(), 0);
}

} // namespace
