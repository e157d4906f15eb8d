// The link buttons, the about page and the settings page on their own: the
// addresses the links open (caught by URL handlers instead of a browser),
// the settings behind them, the scale rule, and what the settings page shows
// and reports.
#include "frontend/primitives/about_program_page.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/help_links.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/settings_page.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/url_button.h"
#include "tests/frontend/support/qt_test_env.h"
#include "tests/frontend/support/url_catcher.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPalette>
#include <QPointer>
#include <QSignalSpy>
#include <QSvgWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Primitives::UrlButton;

// Delivers pending DeferredDelete events so that widgets handed to deleteLater are gone before the
// next check or paint.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shown in a white panel as wide as the side panel, laid out and settled.
void showInPanel(QWidget& widget, int height = 600)
{
    // The widget paints its palette's window brush only because autoFillBackground is set below.
    QPalette white;
    white.setBrush(QPalette::Window, HelmParams::instance().color(0));
    widget.setPalette(white);
    widget.setAutoFillBackground(true);
    widget.resize(384, height);
    widget.show();
    // One round of deletions and event processing can post further events, such as layout
    // requests, so five rounds let the widget settle before anything reads or saves it.
    for (int i = 0; i < 5; ++i) {
        flushDeletes();
        QCoreApplication::processEvents();
    }
}

TEST(UrlButton, MailAndLinkOpenTheirAddresses)
{
    // While the catcher lives, every URL a button opens is recorded in catcher.opened instead of
    // being launched.
    UrlCatcher catcher;
    UrlButton mail(UrlButton::Mail, "Mail us", "help@maker.example");
    UrlButton link(UrlButton::Link, "Read", "https://maker.example/a/b?x=1&y=2");
    // The Mail type prefixes "mailto:" to the address it is given, while Link keeps the full https
    // address unchanged.
    EXPECT_EQ(mail.url(), QUrl("mailto:help@maker.example"));
    EXPECT_EQ(link.url(), QUrl("https://maker.example/a/b?x=1&y=2")) << "a full https address stays as given";

    mail.click();
    link.click();
    // ASSERT stops the test before the indexing below if fewer than two URLs arrived.
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0].toString(), "mailto:help@maker.example");
    EXPECT_EQ(catcher.opened[1].toString(), "https://maker.example/a/b?x=1&y=2");
}

TEST(UrlButton, MailShowsTheAddressUnderTheText)
{
    UrlButton mail(UrlButton::Mail, "Mail us", "help@maker.example");
    UrlButton link(UrlButton::Link, "Read", "https://maker.example");
    QStringList mailTexts;
    for (const auto* label : mail.findChildren<Primitives::Label*>()) mailTexts << label->text();
    // The mail button has two labels, its text and then the underlined address, while the link
    // button has only its text.
    EXPECT_EQ(mailTexts, QStringList({"Mail us", "<u>help@maker.example</u>"}));
    EXPECT_EQ(link.findChildren<Primitives::Label*>().size(), 1);
    EXPECT_EQ(mail.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The vertical policy is fixed, and the second label line makes the mail button taller than
    // the link button.
    EXPECT_GT(mail.sizeHint().height(), link.sizeHint().height());

    // A click on the selectable address still writes the mail.
    UrlCatcher catcher;
    // Height 80 gives the button a real geometry, so the click lands on the address label's
    // centre.
    showInPanel(mail, 80);
    Primitives::Label* address = mail.findChildren<Primitives::Label*>().back();
    QTest::mouseClick(address, Qt::LeftButton, Qt::NoModifier, address->rect().center());
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("mailto:help@maker.example")});
}

TEST(UrlButton, UnknownTypeIsRefused)
{
    // A Type value the constructor does not handle throws std::invalid_argument instead of
    // building a button with no address.
    EXPECT_THROW(UrlButton(static_cast<UrlButton::Type>(2), "x", "https://maker.example"), std::invalid_argument);
}

class AboutPage : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Empty settings and scale 1 are put back so the configured hosts and the doubled scale do
        // not carry into later tests.
        Primitives::setLinkSettings({});
        HelmParams::setScale(1.0);
    }

    // The findChildren order is the click order below, so the expected URL lists depend on it.
    static QList<UrlButton*> buttons(QWidget& page) { return page.findChildren<UrlButton*>(); }
};

TEST_F(AboutPage, LinksOpenTheWrittenAddressesOnTheConfiguredHosts)
{
    Primitives::AboutProgramPage defaults;
    const QList<QUrl> expectedDefaults{
        QUrl("mailto:support@zorvana.example"),
        QUrl("https://www.zorvana.example/support/feedback"),
        QUrl("https://www.zorvana.example"),
        QUrl("https://kb.zorvana.example/pages/viewpage.action?pageId=132776624&from=zcc_instruction_linux"),
    };
    UrlCatcher catcher;
    for (UrlButton* button : buttons(defaults)) button->click();
    EXPECT_EQ(catcher.opened, expectedDefaults);

    // The hosts and the mail address are settings: another deployment's
    // values reach every link, the side menu's help link included.
    Primitives::setLinkSettings({"maker.test", "docs.maker.test", "care@maker.test"});
    Primitives::AboutProgramPage configured;
    // Clearing the record means only the configured page's clicks are compared.
    catcher.opened.clear();
    for (UrlButton* button : buttons(configured)) button->click();
    EXPECT_EQ(catcher.opened, (QList<QUrl>{
                                  QUrl("mailto:care@maker.test"),
                                  QUrl("https://maker.test/support/feedback"),
                                  QUrl("https://maker.test"),
                                  QUrl("https://docs.maker.test/pages/viewpage.action?pageId=132776624&from=zcc_instruction_linux"),
                              }));
    // cryptoProHelpLink is not a button on this page, yet it reads the same docs host setting.
    EXPECT_EQ(Primitives::cryptoProHelpLink().host(), "docs.maker.test");
}

TEST_F(AboutPage, ShowsTheProgramAndClosesThroughItsButton)
{
    Primitives::Dialog dialog;
    auto* page = new Primitives::AboutProgramPage();
    dialog.pushPage(page);
    // The about page is pushed without a header, unlike the settings page below.
    EXPECT_EQ(page->header(), nullptr);
    QStringList texts;
    for (const auto* label : page->findChildren<Primitives::Label*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Zorvana Control Rarura"));
    EXPECT_TRUE(texts.contains("Version: 1.1.0"));
    EXPECT_TRUE(texts.contains("Instruction for using the application"));

    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    const auto pageButtons = page->findChildren<Primitives::TextButton*>();
    ASSERT_EQ(pageButtons.size(), 1);
    EXPECT_EQ(pageButtons.front()->text(), "Close");
    EXPECT_EQ(pageButtons.front()->type(), Primitives::TextButton::Secondary);
    // Close is the page's only TextButton. Its click reaches the enclosing Dialog, which emits
    // closeRequested exactly once.
    pageButtons.front()->click();
    EXPECT_EQ(closed.count(), 1);

    showInPanel(dialog);
    TestEnv::saveScreenshot(dialog, "about_program_page");
}

TEST_F(AboutPage, LogoKeepsItsSizeWhileTheRestScales)
{
    HelmParams::instance(); // made first: making it sets the scale to 1
    // At scale 2 the logo stays fixed at 64 by 64 through both its minimum and maximum size, while
    // the link buttons' margins and icons take their scaled sizes.
    HelmParams::setScale(2.0);
    Primitives::AboutProgramPage page;
    const auto logos = page.findChildren<QSvgWidget*>();
    ASSERT_FALSE(logos.isEmpty());
    EXPECT_EQ(logos.front()->minimumSize(), QSize(64, 64));
    EXPECT_EQ(logos.front()->maximumSize(), QSize(64, 64));
    UrlButton* button = buttons(page).front();
    EXPECT_EQ(button->layout()->contentsMargins(), QMargins(32, 32, 32, 32));
    // The link icons scale with everything else.
    for (QSvgWidget* icon : button->findChildren<QSvgWidget*>()) EXPECT_EQ(icon->maximumSize(), QSize(40, 40));
}

class SettingsPageTest : public ::testing::Test {
protected:
    // Returns null unless exactly one switch exists, so a content duplicated by a rebuild fails
    // the ASSERT_NE checks.
    static Primitives::OptionSwitch* toggle(Primitives::SettingsPage& page)
    {
        const auto found = page.content()->findChildren<Primitives::OptionSwitch*>();
        return found.size() == 1 ? found.front() : nullptr;
    }
    static Primitives::CheckBox* restore(Primitives::SettingsPage& page)
    {
        const auto found = page.content()->findChildren<Primitives::CheckBox*>();
        // More than one checkbox would mean stale content; null is the expected answer while
        // control mode is off.
        EXPECT_LE(found.size(), 1);
        return found.isEmpty() ? nullptr : found.front();
    }
};

TEST_F(SettingsPageTest, ControlModeOffShowsOnlyTheSwitch)
{
    // The first argument sets the control-mode switch and the second sets the restore flag; with
    // the switch off, the checkbox is not built at all.
    Primitives::SettingsPage page(false, true);
    ASSERT_NE(toggle(page), nullptr);
    EXPECT_FALSE(toggle(page)->isChecked());
    EXPECT_EQ(restore(page), nullptr) << "the restore flag is ignored while control mode is off";
    EXPECT_EQ(page.header()->titleLabel()->text(), "Settings");
    showInPanel(page, 300);
    TestEnv::saveScreenshot(page, "settings_page_off");
}

TEST_F(SettingsPageTest, ControlModeOnShowsTheCheckBoxWithTheRestoreFlag)
{
    // Both restore states are built in turn, but only the checked state is saved as a screenshot.
    for (const bool restoreState : {true, false}) {
        Primitives::SettingsPage page(true, restoreState);
        ASSERT_NE(toggle(page), nullptr);
        EXPECT_TRUE(toggle(page)->isChecked());
        ASSERT_NE(restore(page), nullptr);
        EXPECT_EQ(restore(page)->isChecked(), restoreState);
        EXPECT_EQ(restore(page)->text(), "Save control mode as default");
        if (restoreState) {
            showInPanel(page, 300);
            TestEnv::saveScreenshot(page, "settings_page_on");
        }
    }
}

TEST_F(SettingsPageTest, ReportsChangesWithoutRebuildingItself)
{
    Primitives::SettingsPage page(false, false);
    QSignalSpy modes(&page, &Primitives::SettingsPage::godModeToggled);
    QSignalSpy restores(&page, &Primitives::SettingsPage::restoreStateChecked);
    // Clicking the switch emits godModeToggled with its new checked state, but the page does not
    // rebuild itself, so no checkbox appears yet.
    toggle(page)->click();
    ASSERT_EQ(modes.count(), 1);
    EXPECT_TRUE(modes.at(0).at(0).toBool());
    EXPECT_EQ(restore(page), nullptr) << "the owner decides when to rebuild";
    toggle(page)->click();
    ASSERT_EQ(modes.count(), 2);
    EXPECT_FALSE(modes.at(1).at(0).toBool());

    // Rebuilding with control mode on and the flag off adds an unchecked checkbox. Clicking it
    // emits restoreStateChecked with true.
    page.updateContent(true, false);
    ASSERT_NE(restore(page), nullptr);
    restore(page)->click();
    ASSERT_EQ(restores.count(), 1);
    EXPECT_TRUE(restores.at(0).at(0).toBool());
}

TEST_F(SettingsPageTest, UpdatingTwiceLeavesOneContent)
{
    Primitives::SettingsPage page(false, false);
    QPointer<QWidget> first = page.content();
    // Each updateContent replaces the content widget. The replaced content is hidden and deleted
    // later, so both the first and second contents vanish only after flushDeletes.
    page.updateContent(true, true);
    QPointer<QWidget> second = page.content();
    page.updateContent(false, false);
    EXPECT_TRUE(first) << "deleted later, not at once";
    EXPECT_TRUE(first->isHidden());
    flushDeletes();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // Only the last content, built with control mode off, remains: one switch and no checkbox.
    EXPECT_EQ(page.findChildren<Primitives::OptionSwitch*>().size(), 1);
    EXPECT_EQ(page.findChildren<Primitives::CheckBox*>().size(), 0);
}

} // namespace

