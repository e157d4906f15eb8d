/*
 * Tests the dialog's page stack: pages pushed and popped through their back buttons, a status page
 * or nested dialog shown as an overlay above them, and closeRequested from close buttons and from
 * back on the last page. Replaced pages and overlays are deleted later, so the tests run posted
 * deferred deletions before checking their QPointers. Smaller tests check the header's spacer, how
 * a page lays out one or two buttons, content replacement, button swapping and the labels a status
 * page builds.
 */
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/dialog_page.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"

#include <QCoreApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpacerItem>

#include <gtest/gtest.h>

namespace {

using Primitives::Dialog;
using Primitives::DialogPage;
using Primitives::StatusDialogPage;
using Primitives::TextButton;

// Runs the deletions the frame scheduled through the event loop.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds a page with the given title and an empty description, and hands back its back button
// through the reference.
DialogPage* pageWithBack(const QString& title, TextButton*& back)
{
    auto* page = new DialogPage({title, QString()});
    back = page->addBackButton(QStringLiteral("Back"));
    return page;
}

TEST(Dialog, PagesOverlaysBackAndClose)
{
    Dialog dialog;
    QSignalSpy closed(&dialog, &Dialog::closeRequested);

    TextButton* firstBack = nullptr;
    auto* first = pageWithBack(QStringLiteral("First"), firstBack);
    // The first page becomes current with no overlay.
    dialog.pushPage(first);
    EXPECT_EQ(dialog.currentPage(), first);
    EXPECT_EQ(dialog.overlay(), nullptr);

    TextButton* secondBack = nullptr;
    auto* second = pageWithBack(QStringLiteral("Second"), secondBack);
    auto* input = new QLineEdit();
    second->setContent(input);
    TextButton* secondClose = second->addCloseButton(QStringLiteral("Close"));
    dialog.pushPage(second);
    // Typed after the push, so the later return from the retry overlay can show that the text is
    // kept.
    input->setText(QStringLiteral("typed"));
    ASSERT_EQ(dialog.pageCount(), 2);
    EXPECT_EQ(dialog.currentPage(), second);

    // A waiting page covers the pages; a result page then takes its place
    // and the waiting page goes through the event loop.
    QPointer<StatusDialogPage> waiting =
        new StatusDialogPage(QStringLiteral("Title"), {StatusDialogPage::Waiting, QStringLiteral("Wait"), {}});
    // The waiting page becomes the overlay above the two pages.
    dialog.showStatusPage(waiting);
    EXPECT_EQ(dialog.overlay(), waiting);
    dialog.showStatus(QStringLiteral("Title"), {StatusDialogPage::Success, QStringLiteral("Done"), {}});
    auto* result = dynamic_cast<StatusDialogPage*>(dialog.overlay());
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, waiting);
    EXPECT_FALSE(waiting.isNull()) << "deleted later, not at once";
    runDeferredDeletes();
    EXPECT_TRUE(waiting.isNull());
    // Status overlays leave the page stack as it was.
    EXPECT_EQ(dialog.currentPage(), second);

    // showStatus gives the page one Secondary "Close" that closes the dialog.
    const auto resultButtons = result->findChildren<TextButton*>();
    ASSERT_EQ(resultButtons.size(), 1);
    EXPECT_EQ(resultButtons[0]->type(), TextButton::Secondary);
    EXPECT_EQ(resultButtons[0]->text(), QStringLiteral("Close"));
    // The click emits closeRequested once; the counts below build on this.
    resultButtons[0]->click();
    EXPECT_EQ(closed.count(), 1);

    // A retry page built by the dialog: its back button leaves the overlay
    // and the page below shows with the input as it was.
    QPointer<StatusDialogPage> retry =
        new StatusDialogPage(QStringLiteral("Title"), {StatusDialogPage::Warning, QStringLiteral("Rejected"), {}});
    retry->addCloseButton(QStringLiteral("Close"));
    TextButton* tryAgain = retry->addBackButton(QStringLiteral("Try again"));
    dialog.showStatusPage(retry);
    tryAgain->click();
    EXPECT_EQ(dialog.overlay(), nullptr);
    EXPECT_EQ(dialog.currentPage(), second);
    EXPECT_EQ(input->text(), QStringLiteral("typed"));
    EXPECT_EQ(dialog.pageCount(), 2);
    runDeferredDeletes();
    EXPECT_TRUE(retry.isNull());
    EXPECT_EQ(closed.count(), 1);

    // A nested dialog as the overlay; showing it again changes nothing.
    QPointer<Dialog> nested = new Dialog();
    dialog.showWidget(nested);
    // Showing the same nested dialog twice must not schedule it for deletion; it survives the
    // deferred deletions that follow.
    dialog.showWidget(nested);
    runDeferredDeletes();
    ASSERT_FALSE(nested.isNull());
    EXPECT_EQ(dialog.overlay(), nested);

    // Pushing a page drops the overlay.
    TextButton* thirdBack = nullptr;
    QPointer<DialogPage> third = pageWithBack(QStringLiteral("Third"), thirdBack);
    dialog.pushPage(third);
    EXPECT_EQ(dialog.overlay(), nullptr);
    EXPECT_EQ(dialog.currentPage(), third);
    runDeferredDeletes();
    // Dropped by the push above, the nested dialog goes once deferred deletions run.
    EXPECT_TRUE(nested.isNull());

    // A page's close button closes the dialog and leaves the pages alone.
    secondClose->click();
    EXPECT_EQ(closed.count(), 2);
    // Closing leaves all three pages on the stack.
    EXPECT_EQ(dialog.pageCount(), 3);

    // Back pops one page at a time; back on the last one asks to close, once.
    thirdBack->click();
    EXPECT_EQ(dialog.currentPage(), second);
    runDeferredDeletes();
    EXPECT_TRUE(third.isNull());
    secondBack->click();
    EXPECT_EQ(dialog.currentPage(), first);
    // Going back between pages does not emit closeRequested.
    EXPECT_EQ(closed.count(), 2);
    firstBack->click();
    EXPECT_EQ(dialog.pageCount(), 0);
    // Back on the last page pops it too, leaving no pages, and asks to close once.
    EXPECT_EQ(closed.count(), 3);
    // Runs the deletions of the popped pages still waiting in the event queue.
    runDeferredDeletes();
}

// Reads the gap from the spacer at layout index 1, between title and description; gives -1 when
// that item is not a spacer.
int spacingAfterTitle(const Primitives::DialogHeader& header)
{
    QSpacerItem* spacer = header.layout()->itemAt(1)->spacerItem();
    return spacer != nullptr ? spacer->sizeHint().height() : -1;
}

TEST(DialogHeader, GapOnlyWithADescription)
{
    const Primitives::DialogHeader bare(QStringLiteral("Title"), QString());
    EXPECT_EQ(spacingAfterTitle(bare), 0);
    // Even when empty, the description label keeps its place at index 2.
    EXPECT_EQ(bare.layout()->itemAt(2)->widget(), bare.descriptionLabel()) << "the empty description is laid out";
    const Primitives::DialogHeader full(QStringLiteral("Title"), QStringLiteral("Description"));
    EXPECT_EQ(spacingAfterTitle(full), 10);
}

TEST(DialogPage, OneButtonCentredTwoAtTheEdges)
{
    DialogPage single({QStringLiteral("Title"), QString()});
    TextButton* only = single.addButton(QStringLiteral("Continue"));
    DialogPage pair({QStringLiteral("Title"), QString()});
    TextButton* left = pair.addCloseButton(QStringLiteral("Close"));
    TextButton* right = pair.addButton(QStringLiteral("Continue"));
    for (DialogPage* page : {&single, &pair}) {
        page->resize(384, 400);
        page->show();
    }
    // Centred within a pixel, which allows for integer rounding of the centre.
    EXPECT_NEAR(only->geometry().center().x(), single.width() / 2, 1);
    // geometry().bottom() is y + height - 1, so on a 400-high page a 24-pixel bottom margin puts
    // it at 375.
    EXPECT_EQ(only->geometry().bottom(), single.height() - 1 - 24);
    EXPECT_EQ(left->x(), 24);
    // On a 384-wide page the right button ends at 359, 24 pixels from the edge.
    EXPECT_EQ(right->geometry().right(), pair.width() - 1 - 24);
    // The close button is Secondary and the other button Primary.
    EXPECT_EQ(left->type(), TextButton::Secondary);
    EXPECT_EQ(right->type(), TextButton::Primary);
}

TEST(DialogPage, SecondContentReplacesTheFirst)
{
    DialogPage page({QStringLiteral("Title"), QString()});
    QPointer<QWidget> first = new QWidget();
    page.setContent(first);
    auto* second = new QWidget();
    page.setContent(second);
    EXPECT_EQ(page.content(), second);
    // The header is at index 0, so the content sits at 1.
    EXPECT_EQ(page.layout()->indexOf(second), 1) << "right under the header";
    ASSERT_FALSE(first.isNull());
    // The old content is hidden at once and deleted only when deferred deletions run.
    EXPECT_TRUE(first->isHidden());
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
}

TEST(DialogPage, ReplaceButtonSwapsAndSwapsBack)
{
    DialogPage page({QStringLiteral("Title"), QString()});
    page.addCloseButton(QStringLiteral("Close"));
    TextButton* format = page.addButton(QStringLiteral("Format"));
    auto* next = new TextButton(TextButton::Primary, QStringLiteral("Continue"), &page);
    next->hide();
    page.show();

    // replaceButton returns the button now shown; the replaced one stays a hidden child of the
    // page.
    EXPECT_EQ(page.replaceButton(format, next), next);
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(format->isHidden());
    EXPECT_EQ(format->parentWidget(), &page);
    const QRect placed = next->geometry();

    // The same swap again changes nothing.
    page.replaceButton(format, next);
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(format->isHidden());
    // A repeated swap keeps the same geometry.
    EXPECT_EQ(next->geometry(), placed);

    page.replaceButton(next, format);
    EXPECT_TRUE(format->isVisible());
    EXPECT_TRUE(next->isHidden());
}

TEST(StatusDialogPage, PictureTitleAndText)
{
    const StatusDialogPage withTitle(QStringLiteral("Header"),
                                     {StatusDialogPage::Failed, QStringLiteral("Text"), QStringLiteral("Bold")});
    ASSERT_NE(withTitle.titleLabel(), nullptr);
    // The status's third field gives the bold title and its second field the text.
    EXPECT_EQ(withTitle.titleLabel()->text(), QStringLiteral("Bold"));
    EXPECT_EQ(withTitle.textLabel()->text(), QStringLiteral("Text"));
    EXPECT_EQ(withTitle.picture()->size(), QSize(48, 48));
    EXPECT_EQ(withTitle.header()->titleLabel()->text(), QStringLiteral("Header"));
    EXPECT_TRUE(withTitle.header()->descriptionLabel()->text().isEmpty());

    const StatusDialogPage plain(QStringLiteral("Header"), {StatusDialogPage::Warning, QString(), QString()});
    // With no title text, no title label is built.
    EXPECT_EQ(plain.titleLabel(), nullptr);
    ASSERT_NE(plain.textLabel(), nullptr);
    // The page itself is built without buttons.
    EXPECT_TRUE(plain.findChildren<TextButton*>().isEmpty()) << "the dialog adds the buttons";
}

} // namespace
