// The administration page: which rows and buttons it offers, and which are
// enabled, for the token information and control mode; and the page itself
// on the stand-in's demo tokens.
#include "backend/backend_interface.h"
#include "frontend/app/pages/administration.h"
#include "frontend/app/pages/administration_rows.h"
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/demo_backend.h"
#include "tests/frontend/support/dialog_results.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

using namespace interface_test;
using Action = Page::AdministrationAction;
using Page::AdministrationButton;

// One row as "title: text=enabled/action ...".
std::vector<std::string> describe(const std::vector<Page::AdministrationRow>& rows)
{
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        std::string line = row.title.toStdString();
        // The description is added whenever it is non-null, so an empty but non-null QString still
        // yields " ()" after the title; rows without a description show only the title and the
        // colon.
        if (!row.description.isNull()) line += " (" + row.description.toStdString() + ")";
        line += ":";
        for (const AdministrationButton& button : row.buttons)
            line += std::string(" ") + button.text + (button.enabled ? "+" : "-") + std::to_string(int(button.action));
        lines.push_back(line);
    }
    return lines;
}

// Builds a token record labelled "Key" with the given User and Admin retry counts and PIN changer;
// every other field stays as the default-constructed record has it.
Backend::Types::Token token(std::uint64_t userLeft, std::uint64_t adminLeft, std::uint64_t changer)
{
    Backend::Types::Token info;
    info.label = "Key";
    info.userRetriesLeft = userLeft;
    info.adminRetriesLeft = adminLeft;
    info.userPinChanger = changer;
    return info;
}

// One table-driven case: the token record and control-mode flag fed to administrationTables, and
// the describe() lines expected for its PIN-code table and for its other table.
struct RuleCase {
    const char* name;
    Backend::Types::Token info;
    bool godMode;
    std::vector<std::string> pinCodes;
    std::vector<std::string> miscellaneous;
};

// Actions: 0 change User PIN, 1 unlock, 2 change Admin PIN, 3 policies,
// 4 label, 5 must-change message, 6 touch, 7 format with Admin PIN, 8 without.
const RuleCase ruleCases[] = {
    {"OutsideControlModeOnlyUserAndName", token(0, 10, 3), false,
     {"<b>User</b> PIN-code: Change-0"}, {"Zorvana Name (Key): Change-4"}},
    {"ControlModeUserBlocked", token(0, 10, 3), true,
     {"<b>User</b> PIN-code: Change+0 Unlock+1", "<b>Admin</b> PIN-code: Change+2", "PIN-code policies settings: Change+3"},
     {"Zorvana Name (Key): Change-4", "Touch button settings: Change+6", "Zorvana Formatting: Perform+7"}},
    {"UserOnlyChangerBlockedStaysDisabled", token(0, 10, 1), true,
     {"<b>User</b> PIN-code: Change-0 Unlock+1", "<b>Admin</b> PIN-code: Change+2", "PIN-code policies settings: Change+3"},
     {"Zorvana Name (Key): Change-4", "Touch button settings: Change+6", "Zorvana Formatting: Perform+7"}},
    {"AdminOnlyChangerOutsideControlMode", token(10, 10, 2), false,
     {"<b>User</b> PIN-code: Change-0"}, {"Zorvana Name (Key): Change+4"}},
    {"AdminBlocked", token(10, 0, 3), true,
     {"<b>User</b> PIN-code: Change+0", "<b>Admin</b> PIN-code: Change-2", "PIN-code policies settings: Change-3"},
     {"Zorvana Name (Key): Change+4", "Touch button settings: Change-6", "Zorvana Formatting: Perform+8"}},
    {"EverythingBlockedEmptyRecord", Backend::Types::Token{}, true,
     {"<b>User</b> PIN-code: Change-0 Unlock-1", "<b>Admin</b> PIN-code: Change-2", "PIN-code policies settings: Change-3"},
     {"Zorvana Name (Not set): Change-4", "Touch button settings: Change-6", "Zorvana Formatting: Perform+8"}},
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const RuleCase& rule, std::ostream* out)
{
    *out << rule.name;
}

class AdministrationRules : public testing::TestWithParam<RuleCase> {};

TEST_P(AdministrationRules, RowsAndEnabledButtons)
{
    const RuleCase& rule = GetParam();
    // Both feature flags are passed true so the policy and touch rows can appear;
    // RowsOfMissingFeaturesAreLeftOut passes them false and those rows drop out.
    const Page::AdministrationTables tables = Page::administrationTables(rule.info, rule.godMode, true, true);
    EXPECT_EQ(describe(tables.pinCodes), rule.pinCodes);
    EXPECT_EQ(describe(tables.miscellaneous), rule.miscellaneous);
}

// The generator makes each case's name the parameter suffix, so results read
// Cases/AdministrationRules.RowsAndEnabledButtons/AdminBlocked and so on; gtest needs these names
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AdministrationRules, testing::ValuesIn(ruleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdministrationRules, LabelChangeBecomesTheMessageOnlyWithBothExpiryFlags)
{
    Backend::Types::Token info = token(10, 10, 3);
    // The User PIN marked expired alone is not enough: the first button of the first miscellaneous
    // row stays the label change until pinExpirySupported is set as well.
    info.userPinExpired = true;
    EXPECT_EQ(Page::administrationTables(info, false, false, false).miscellaneous[0].buttons[0].action,
              Action::ChangeLabel);
    info.pinExpirySupported = true;
    EXPECT_EQ(Page::administrationTables(info, false, false, false).miscellaneous[0].buttons[0].action,
              Action::UserPinChangeRequired);
}

TEST(AdministrationRules, RowsOfMissingFeaturesAreLeftOut)
{
    // Control mode on but both feature flags false: the policies and touch rows are left out,
    // while the User, Admin, name and formatting rows remain, all enabled on a token with retries
    // left.
    const auto tables = Page::administrationTables(token(10, 10, 3), true, false, false);
    EXPECT_EQ(describe(tables.pinCodes),
              (std::vector<std::string>{"<b>User</b> PIN-code: Change+0", "<b>Admin</b> PIN-code: Change+2"}));
    EXPECT_EQ(describe(tables.miscellaneous),
              (std::vector<std::string>{"Zorvana Name (Key): Change+4", "Zorvana Formatting: Perform+7"}));
}

// The texts of the page's rows and buttons, table by table.
std::vector<std::vector<std::string>> pageRows(Page::Administration& page)
{
    // Deletes widgets already scheduled with deleteLater first, so that after a rebuild only the
    // live tables are found among the page's children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<std::vector<std::string>> tables;
    // Only direct children of the page are walked, and of those only DescTables; each table lists
    // its plain labels first and then its buttons with + or -, so the order within a table is
    // labels then buttons, not row by row.
    for (QWidget* child : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* table = dynamic_cast<Primitives::DescTable*>(child);
        if (table == nullptr) continue;
        std::vector<std::string> rows;
        for (auto* label : table->findChildren<Primitives::Label*>())
            if (dynamic_cast<Primitives::TextButton*>(label->parentWidget()) == nullptr)
                rows.push_back(label->text().toStdString());
        for (auto* button : table->findChildren<Primitives::TextButton*>())
            rows.push_back(button->text().toStdString() + (button->isEnabled() ? "+" : "-"));
        tables.push_back(rows);
    }
    return tables;
}

TEST(AdministrationPage, BuildsFromTheTokenAndRebuildsInControlMode)
{
    const auto tid = tokenWithSerial(kTouchKey);
    Page::Administration page(tid, nullptr);
    EXPECT_EQ(page.title(), "Administration");
    EXPECT_TRUE(page.buttons().empty());
    auto tables = pageRows(page);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], (std::vector<std::string>{"<b>User</b> PIN-code", "Change+"}));
    EXPECT_EQ(tables[1], (std::vector<std::string>{"Zorvana Name", "Touch Key", "Change+"}));

    // Turning control mode on does not change the page by itself; updateContent rebuilds it, after
    // which the PIN table holds six entries and the other table gains the touch and formatting
    // rows.
    Backend::enableGodMode("");
    page.updateContent();
    tables = pageRows(page);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].size(), 6u);
    EXPECT_EQ(tables[1], (std::vector<std::string>{"Zorvana Name", "Touch Key", "Touch button settings", "Zorvana Formatting",
                                                   "Change+", "Change+", "Perform+"}));
    page.resize(700, 600);
    page.show();
    FrontendTest::saveSettled(page, "admin_page_control_mode");
    // The page is rebuilt under the Russian catalogue for a second screenshot; the message-id
    // catalogue and control mode are restored afterwards so the following tests start from the
    // default state.
    TestEnv::useRussianCatalogue();
    page.updateContent();
    FrontendTest::saveSettled(page, "admin_page_control_mode_ru");
    TestEnv::useMessageIds();
    Backend::disableGodMode();
}

TEST(AdministrationPage, ClassicTokenHasNoPolicyOrTouchRows)
{
    // Control mode is on before the page is constructed, so the first build already includes the
    // control-mode rows without an updateContent call.
    Backend::enableGodMode("");
    Page::Administration page(tokenWithSerial(kClassicKey), nullptr);
    const auto tables = pageRows(page);
    ASSERT_EQ(tables.size(), 2u);
    // Two labels and their two Change buttons; the policy rows are absent on this token.
    EXPECT_EQ(tables[0].size(), 4u) << "User and Admin rows only";
    // The name shows "Not set" because the classic token has no label, as in the empty-record rule
    // case.
    EXPECT_EQ(tables[1], (std::vector<std::string>{"Zorvana Name", "Not set", "Zorvana Formatting", "Change+", "Perform+"}));
    Backend::disableGodMode();
}

} // namespace
