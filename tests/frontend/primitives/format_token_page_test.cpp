// The format page and its PIN blocks: the checks as PINs are typed, the
// buttons that follow both blocks, the Format/Continue swap, the record read
// back, the factory PINs shown while the defaults are kept, and the
// flash-drive warning in its two forms.
#include "frontend/common/translation.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/format_token_page.h"
#include "frontend/primitives/kv3_warning_widget.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/user_type_switch.h"
#include "tests/frontend/primitives/admin_pages_pictures.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Primitives::FormatTokenPage;
using Primitives::PinSettings;

const PinSettings::InitOptions options{6, 31, 3, 10, true, false};
const FormatTokenPage::FactoryPins factoryPins{"30719602", "59260417"};

void typePins(PinSettings& block, const QString& first, const QString& second)
{
    block.newPinField()->pinEdit()->setText(first);
    block.confirmField()->pinEdit()->setText(second);
}

bool buttonsEnabled(const FormatTokenPage& page)
{
    EXPECT_EQ(page.formatButton()->isEnabled(), page.continueButton()->isEnabled());
    return page.formatButton()->isEnabled();
}

TEST(FormatTokenPage, StartsWithTheDefaultsAndShowsTheFactoryPins)
{
    FormatTokenPage::FormatParam defaults;
    defaults.label = "Old name";
    FormatTokenPage page(options, defaults, factoryPins, false, "Title");
    page.show();
    EXPECT_EQ(page.nameField()->text(), "Old name");
    // The User block is shown first and the Admin block stays hidden until the user-type switch
    // picks Admin.
    EXPECT_TRUE(page.userBlock()->isVisible());
    EXPECT_FALSE(page.adminBlock()->isVisible());
    EXPECT_TRUE(buttonsEnabled(page));
    EXPECT_TRUE(page.formatButton()->isVisible());
    EXPECT_FALSE(page.continueButton()->isVisible());
    EXPECT_EQ(page.policiesSwitch(), nullptr);
    // While a default is kept the block says which PIN the token will have.
    EXPECT_TRUE(page.userBlock()->factoryPinLabel()->isVisible());
    EXPECT_TRUE(page.userBlock()->factoryPinLabel()->text().contains("30719602"));
    EXPECT_TRUE(page.adminBlock()->factoryPinLabel()->text().contains("59260417"));
    // Dropping the User default swaps the factory-PIN label for the PIN fields. The Admin block is
    // left untouched, which the read-back below confirms.
    page.userBlock()->defaultSwitch()->setChecked(false);
    EXPECT_FALSE(page.userBlock()->factoryPinLabel()->isVisible());
    EXPECT_TRUE(page.userBlock()->pinGroup()->isVisible());

    // The record mixes the chooser values with the two default flags. Only the User flag changed,
    // because only the User switch was unchecked.
    const FormatTokenPage::FormatParam param = page.formatParam();
    EXPECT_EQ(param.userMinPinLength, 6);
    EXPECT_EQ(param.userMaxAttempts, 10);
    EXPECT_EQ(param.adminMinPinLength, 6);
    EXPECT_EQ(param.adminMaxAttempts, 10);
    EXPECT_EQ(param.userPinChangeBy, 3);
    EXPECT_TRUE(param.adminDefaultPin);
    EXPECT_FALSE(param.userDefaultPin);
}

TEST(FormatTokenPage, ButtonsFollowBothBlocksAsPinsAreTyped)
{
    FormatTokenPage page(options, {}, factoryPins, false, "Title");
    PinSettings& admin = *page.adminBlock();
    // Hidden, the Admin block still counts.
    admin.defaultSwitch()->setChecked(false);
    EXPECT_FALSE(buttonsEnabled(page));
    admin.defaultSwitch()->setChecked(true);
    EXPECT_TRUE(buttonsEnabled(page));

    admin.defaultSwitch()->setChecked(false);
    // An empty confirm field disables the buttons but shows no error line yet. The mismatch
    // message only appears once both fields hold text.
    typePins(admin, "123456", "");
    EXPECT_FALSE(buttonsEnabled(page));
    EXPECT_TRUE(admin.confirmField()->errorLine()->text().isEmpty());
    typePins(admin, "123456", "123457");
    EXPECT_FALSE(buttonsEnabled(page));
    EXPECT_EQ(admin.confirmField()->errorLine()->text(), "PINs don't match");
    // Equal PINs that are too short keep the buttons off without filling the confirm field's error
    // line. That line is kept for mismatches.
    typePins(admin, "12345", "12345");
    EXPECT_FALSE(buttonsEnabled(page)) << "five characters are below the minimum of 6";
    EXPECT_TRUE(admin.confirmField()->errorLine()->text().isEmpty());
    typePins(admin, "123456", "123456");
    EXPECT_TRUE(buttonsEnabled(page));

    // A new minimum rebuilds the rules; the buttons wait for the next change.
    admin.minLengthChooser()->select("8");
    // Choosing a higher minimum does not re-check the PINs already typed, so the buttons still
    // report enabled with a six-character PIN.
    EXPECT_TRUE(buttonsEnabled(page));
    // Editing the confirm field to another text and back forces a fresh check. The PINs match
    // again, but six characters are now below the minimum of 8, so the buttons turn off.
    admin.confirmField()->pinEdit()->setText("1234567");
    admin.confirmField()->pinEdit()->setText("123456");
    EXPECT_FALSE(buttonsEnabled(page));

    // formatParam returns the typed PIN and the new minimum even while the buttons are disabled.
    // It reads the fields without validating them.
    const FormatTokenPage::FormatParam param = page.formatParam();
    EXPECT_FALSE(param.adminDefaultPin);
    EXPECT_EQ(param.adminPin, "123456");
    EXPECT_EQ(param.adminMinPinLength, 8);
    // The first field's text comes back even while the default is kept.
    typePins(*page.userBlock(), "secret", "");
    EXPECT_TRUE(page.formatParam().userDefaultPin);
    EXPECT_EQ(page.formatParam().userPin, "secret");
}

TEST(FormatTokenPage, PoliciesSwitchSwapsFormatAndContinue)
{
    // A true fourth constructor argument adds the policies switch that the other tests see as
    // null.
    FormatTokenPage page(options, {}, factoryPins, true, "Title");
    page.show();
    QSignalSpy formats(&page, &FormatTokenPage::formatRequested);
    QSignalSpy continues(&page, &FormatTokenPage::continueRequested);
    ASSERT_NE(page.policiesSwitch(), nullptr);
    page.policiesSwitch()->setChecked(true);
    EXPECT_TRUE(page.continueButton()->isVisible());
    EXPECT_FALSE(page.formatButton()->isVisible());
    // Continue is clicked while the switch is on and Format after it is turned off. The two counts
    // of 1 show that each button emits only its own signal.
    page.continueButton()->click();
    page.policiesSwitch()->setChecked(false);
    EXPECT_TRUE(page.formatButton()->isVisible());
    EXPECT_FALSE(page.continueButton()->isVisible());
    page.formatButton()->click();
    EXPECT_EQ(formats.count(), 1);
    EXPECT_EQ(continues.count(), 1);
}

TEST(FormatTokenPage, ChangeRightAndUserTypeSwitch)
{
    FormatTokenPage::FormatParam defaults;
    defaults.userPinChangeBy = 2;
    FormatTokenPage page(options, defaults, factoryPins, false, "Title");
    page.show();
    // A stored userPinChangeBy of 2 shows as "Admin" in the chooser, and picking "User" records 1.
    EXPECT_EQ(page.changeRightChooser()->currentText(), "Admin");
    EXPECT_EQ(page.formatParam().userPinChangeBy, 2);
    page.changeRightChooser()->select("User");
    EXPECT_EQ(page.formatParam().userPinChangeBy, 1);
    // The signal is emitted directly rather than by clicking, so only the page's reaction to it is
    // checked: the Admin block becomes visible and the User block is hidden.
    emit page.userTypeSwitch()->switched(Primitives::UserTypeButton::Admin);
    EXPECT_TRUE(page.adminBlock()->isVisible());
    EXPECT_FALSE(page.userBlock()->isVisible());
}

TEST(FormatTokenPage, ChooserRangesFollowTheOptions)
{
    // With 1 as the first option field, a minimum PIN length of 1 can be chosen. With 6 in that
    // field, as in `options`, the same choice is refused and the length stays 6.
    FormatTokenPage storage({1, 31, 3, 10, false, false}, {}, factoryPins, false, "Title");
    storage.userBlock()->minLengthChooser()->select("1");
    EXPECT_EQ(storage.formatParam().userMinPinLength, 1);
    FormatTokenPage other(options, {}, factoryPins, false, "Title");
    other.userBlock()->minLengthChooser()->select("1");
    EXPECT_EQ(other.formatParam().userMinPinLength, 6);
    // Under `options`, "2" attempts is not taken and the value stays at 10. "3" is taken.
    other.userBlock()->attemptsChooser()->select("2");
    EXPECT_EQ(other.formatParam().userMaxAttempts, 10);
    other.userBlock()->attemptsChooser()->select("3");
    EXPECT_EQ(other.formatParam().userMaxAttempts, 3);
}

TEST(Kv3WarningWidget, BackupAdviceOrLearnMoreLink)
{
    // A true second argument gives the advice form: a longer sentence and no link label. False
    // gives the shorter sentence followed by a "Learn more" link.
    Primitives::Kv3WarningWidget advice(nullptr, true);
    EXPECT_EQ(advice.linkLabel(), nullptr);
    EXPECT_EQ(advice.warningLabel()->text(),
              "Formatting Zorvana VPX 3.0 Drive will result in loss of access to the flash memory. Before proceeding, "
              "make sure you have saved important files to your computer or another storage device");
    Primitives::Kv3WarningWidget link(nullptr, false);
    ASSERT_NE(link.linkLabel(), nullptr);
    EXPECT_EQ(link.warningLabel()->text(),
              "Formatting Zorvana VPX 3.0 Drive will result in loss of access to the flash memory");
    EXPECT_EQ(link.linkLabel()->text(), "<u>Learn more</u>");
    // helpLink is static, so the link target can be checked without building a widget.
    EXPECT_EQ(Primitives::Kv3WarningWidget::helpLink().path(), "/display/PUB/zvadmin+3.2");
    EXPECT_EQ(Primitives::Kv3WarningWidget::helpLink().fragment(), "zvadmin3.2-access_lost");
}

TEST(FormatTokenPage, FlashWarningOnlyWhenAsked)
{
    FormatTokenPage plain(options, {}, factoryPins, false, "Title");
    // With the last option field false, the page builds no warning widget at all.
    EXPECT_EQ(plain.findChild<Primitives::Kv3WarningWidget*>(), nullptr);
    // The last field true asks for the warning. With the field before it false, the warning takes
    // the advice form without a link.
    FormatTokenPage flash({6, 31, 3, 10, false, true}, {}, factoryPins, false, "Title");
    auto* warning = flash.findChild<Primitives::Kv3WarningWidget*>();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->linkLabel(), nullptr) << "without an Admin login the warning advises saving files";
}

TEST(FormatTokenPage, Pictures)
{
    // The pictures are taken with the Russian catalogue, which is switched back to message ids at
    // the end because the other tests compare texts against the ids.
    TestEnv::useRussianCatalogue();
    const QString title = translateToQString("Zorvana formatting");
    // The fourth argument is true, so the picture includes the policies switch.
    AdminPagesPictures::save(new FormatTokenPage(options, {}, factoryPins, true, title), "admin_format_page", 900);
    auto* page = new FormatTokenPage({6, 31, 3, 10, true, true}, {}, factoryPins, true, title);
    // Before the capture, the lambda passed to save drops the User default, types two
    // four-character PINs that do not match, and turns the policies switch on. That puts both the
    // short-PIN and the mismatch state on screen.
    AdminPagesPictures::save(page, "admin_format_page_flash_new_pin", 1100, [page] {
        page->userBlock()->defaultSwitch()->setChecked(false);
        typePins(*page->userBlock(), "1234", "1235");
        page->policiesSwitch()->setChecked(true);
    });
    auto* advice = new FormatTokenPage({6, 31, 3, 10, false, true}, {}, factoryPins, false, title);
    AdminPagesPictures::save(advice, "admin_format_page_flash_advice", 900);
    TestEnv::useMessageIds();
}

} // namespace
