// The PIN policies page: the record it is built from comes back from
// policies(), the enabled states follow the token's and the switches', and
// the applying button's state is reported.
#include "frontend/common/translation.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_code_policies_page.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Primitives::PinCodePoliciesPage;
using Policies = PinCodePoliciesPage::PinPolicies;

// A record a token could report: modifiable, with length 8 inside 6..32, history 3 inside 1..10,
// and three flags set; changePolicies stays at its default.
Policies tokenRecord()
{
    Policies record;
    record.forceUserChange = true;
    record.policiesModifiable = true;
    record.minPinLength = 8;
    record.historyCount = 3;
    record.flags = PinCodePoliciesPage::DigitRequired | PinCodePoliciesPage::LowercaseRequired
                   | PinCodePoliciesPage::RepeatingForbidden;
    record.minPinLengthFrom = 6;
    record.minPinLengthTo = 32;
    record.historyCountFrom = 1;
    record.historyCountTo = 10;
    return record;
}

TEST(PinCodePoliciesPage, RoundTripKeepsThePolicyBytesAndDropsTheRanges)
{
    // No bits, the six low bits, and the two alternating patterns 0x15 and 0x2A, so every one of
    // those bits is seen both set and clear.
    for (const std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{0x3F}, std::uint8_t{0x15}, std::uint8_t{0x2A}}) {
        Policies record = tokenRecord();
        record.flags = flags;
        // Set so the round trip also has to carry a true changePolicies back.
        record.changePolicies = true;
        PinCodePoliciesPage page(record, "Title");
        Policies expected = record;
        // policies() is expected to return the four range bounds as zero, so the expected copy
        // clears them.
        expected.minPinLengthFrom = expected.minPinLengthTo = 0;
        expected.historyCountFrom = expected.historyCountTo = 0;
        EXPECT_EQ(page.policies(), expected) << int(flags);
        // The default-PIN box says "forbid": checked when bit 0 is clear.
        EXPECT_EQ(page.defaultPinBox()->isChecked(), (flags & PinCodePoliciesPage::DefaultPinAllowed) == 0);
    }
}

TEST(PinCodePoliciesPage, PoliciesOfATokenThatCannotChangeThemStayOff)
{
    Policies record = tokenRecord();
    record.policiesModifiable = false;
    PinCodePoliciesPage page(record, "Title");
    EXPECT_FALSE(page.policiesSwitch()->isEnabled());
    // Not only the switch but its parent widget is disabled too.
    EXPECT_FALSE(page.policiesSwitch()->parentWidget()->isEnabled());
    const Policies result = page.policies();
    EXPECT_FALSE(result.changePolicies);
    EXPECT_FALSE(result.policiesModifiable);
}

TEST(PinCodePoliciesPage, GroupAndHistoryRowFollowTheirControls)
{
    Policies record = tokenRecord();
    record.historyCount = 0;
    PinCodePoliciesPage page(record, "Title");
    // The group is reached as the length chooser's parent and stays disabled until the policies
    // switch is checked.
    QWidget* group = page.lengthChooser()->parentWidget();
    EXPECT_FALSE(group->isEnabled());
    page.policiesSwitch()->setChecked(true);
    EXPECT_TRUE(group->isEnabled());

    // No history rule: the box is clear, the row off, the chooser on its first value.
    EXPECT_FALSE(page.historyBox()->isChecked());
    // isEnabledTo(group) looks only at the chooser's chain up to the group, so the group's own
    // state does not hide the row's.
    EXPECT_FALSE(page.historyChooser()->isEnabledTo(group));
    EXPECT_EQ(page.historyChooser()->currentText(), "1");
    EXPECT_EQ(page.policies().historyCount, 0);
    page.historyBox()->setChecked(true);
    EXPECT_TRUE(page.historyChooser()->isEnabledTo(group));
    // With the box checked, the count read back is the chooser's first value, 1, which is
    // historyCountFrom.
    EXPECT_EQ(page.policies().historyCount, 1);
}

TEST(PinCodePoliciesPage, ReportsWhetherThereIsAnythingToApply)
{
    PinCodePoliciesPage page(tokenRecord(), "Title");
    // Each of the three toggles below is expected to emit once, carrying whether there is anything
    // to apply.
    QSignalSpy spy(&page, &PinCodePoliciesPage::changeButtonStateUpdated);
    page.forceSwitch()->setChecked(false);
    page.policiesSwitch()->setChecked(true);
    page.policiesSwitch()->setChecked(false);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(spy.at(1).at(0).toBool());
    EXPECT_FALSE(spy.at(2).at(0).toBool());
}

TEST(PinCodePoliciesPage, ValuesOutsideTheRangesFallToTheLowerBound)
{
    Policies record = tokenRecord();
    // Both are above their upper bounds: 40 > 32 falls to 6 and 12 > 10 falls to 1.
    record.minPinLength = 40;
    record.historyCount = 12;
    PinCodePoliciesPage page(record, "Title");
    EXPECT_EQ(page.policies().minPinLength, 6);
    EXPECT_EQ(page.policies().historyCount, 1);
}

} // namespace

#include "tests/frontend/primitives/admin_pages_pictures.h"
#include "tests/frontend/support/qt_test_env.h"

namespace {

TEST(PinCodePoliciesPage, Pictures)
{
    // The Russian catalogue is restored to message ids at the end so later tests see untranslated
    // texts.
    TestEnv::useRussianCatalogue();
    Policies record = tokenRecord();
    record.changePolicies = true;
    AdminPagesPictures::save(new PinCodePoliciesPage(record, translateToQString("Changing hardware\nPIN-code policies")),
                             "admin_pin_policies_page", 1000);
    record.policiesModifiable = false;
    record.changePolicies = false;
    AdminPagesPictures::save(new PinCodePoliciesPage(record, translateToQString("Changing hardware\nPIN-code policies")),
                             "admin_pin_policies_page_locked", 1000);
    TestEnv::useMessageIds();
}

} // namespace
