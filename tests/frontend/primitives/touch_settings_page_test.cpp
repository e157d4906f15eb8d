// The touch settings page: what it shows for the token's values, "Change"
// only while something differs, the numbers it hands over, and values
// outside the offered lists shown and kept.
#include "frontend/common/translation.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/touch_settings_page.h"
#include "tests/frontend/primitives/admin_pages_pictures.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Primitives::TouchSettingsPage;
using Settings = TouchSettingsPage::TouchSettings;

Settings emitted(TouchSettingsPage& page)
{
    Settings result{-1, -1, -1};
    const QMetaObject::Connection connection = QObject::connect(
        &page, &TouchSettingsPage::changeSettings, &page, [&result](Settings settings) { result = settings; });
    page.changeButton()->click();
    QObject::disconnect(connection);
    return result;
}

TEST(TouchSettingsPage, ShowsTheOpeningValuesWithChangeDisabled)
{
    TouchSettingsPage page({0, 0, 5}, "Title");
    EXPECT_EQ(page.rememberChooser()->currentText(), "Don't memorize");
    EXPECT_EQ(page.waitChooser()->currentText(), "5 seconds");
    EXPECT_FALSE(page.streamSwitch()->isChecked());
    EXPECT_FALSE(page.changeButton()->isEnabled());

    page.waitChooser()->select("6 seconds");
    EXPECT_TRUE(page.changeButton()->isEnabled());
    page.waitChooser()->select("5 seconds");
    EXPECT_FALSE(page.changeButton()->isEnabled());
    page.streamSwitch()->setChecked(true);
    EXPECT_TRUE(page.changeButton()->isEnabled());
    page.streamSwitch()->setChecked(false);
    EXPECT_FALSE(page.changeButton()->isEnabled());
}

TEST(TouchSettingsPage, HandsOverNumbersNotTexts)
{
    TouchSettingsPage page({1, 3, 20}, "Title");
    EXPECT_TRUE(page.streamSwitch()->isChecked());
    page.rememberChooser()->select("Don't memorize");
    page.waitChooser()->select("30 seconds");
    EXPECT_EQ(emitted(page), (Settings{1, 0, 30}));
    page.streamSwitch()->setChecked(false);
    page.rememberChooser()->select("1 second");
    EXPECT_EQ(emitted(page), (Settings{0, 1, 30}));
}

TEST(TouchSettingsPage, StreamSigningOtherThanOneShowsOff)
{
    TouchSettingsPage page({2, 0, 5}, "Title");
    EXPECT_FALSE(page.streamSwitch()->isChecked());
}

// Mended fault: a value the lists do not offer used to leave its chooser on
// the first entry, so saving any other change wrote that entry instead.
TEST(TouchSettingsPage, ValuesOutsideTheListsAreShownAndKept)
{
    TouchSettingsPage page({1, 15, 40}, "Title");
    EXPECT_EQ(page.rememberChooser()->currentText(), "15 seconds");
    EXPECT_EQ(page.waitChooser()->currentText(), "40 seconds");
    EXPECT_FALSE(page.changeButton()->isEnabled());
    page.streamSwitch()->setChecked(false);
    EXPECT_EQ(emitted(page), (Settings{0, 15, 40}));
    // The offered values are still there to choose.
    page.waitChooser()->select("30 seconds");
    page.rememberChooser()->select("5 seconds");
    EXPECT_EQ(emitted(page), (Settings{0, 5, 30}));
}

TEST(TouchSettingsPage, Pictures)
{
    TestEnv::useRussianCatalogue();
    AdminPagesPictures::save(new TouchSettingsPage({1, 3, 20}, translateToQString("Change touch button settings")), "admin_touch_page", 640);
    auto* page = new TouchSettingsPage({0, 15, 40}, translateToQString("Change touch button settings"));
    AdminPagesPictures::save(page, "admin_touch_page_unknown_values", 640,
                             [page] { page->streamSwitch()->setChecked(true); });
    TestEnv::useMessageIds();
}

} // namespace
