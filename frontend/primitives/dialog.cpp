/*
 * Holds a dialog's pages in an inner stack, which stays permanently inside an outer stack. The
 * outer stack also holds at most one overlay, such as a status page or a nested dialog. Every page
 * and status page has its back and close requests routed to onBack and onClose. Widgets that leave
 * either stack are removed and then deleted through the event loop, never at once.
 */
#include "frontend/primitives/dialog.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/dialog_page.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace Primitives {

Dialog::Dialog(QWidget* parent)
    : QWidget(parent)
    , outerStack(new QStackedWidget())
    , pageStack(new QStackedWidget())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outerStack);
    // The page stack is added first and is never removed; every other outer widget is the overlay.
    outerStack->addWidget(pageStack);
}

void Dialog::connectPage(DialogPage* page)
{
    // A page that asks for back or close reaches onBack or onClose here, whether it is pushed or
    // shown as an overlay.
    connect(page, &DialogPage::backRequested, this, &Dialog::onBack);
    connect(page, &DialogPage::closeRequested, this, &Dialog::onClose);
}

void Dialog::pushPage(DialogPage* page)
{
    connectPage(page);
    pageStack->addWidget(page);
    pageStack->setCurrentWidget(page);
    showPages();
}

void Dialog::showWidget(QWidget* widget)
{
    // The outgoing widget is remembered before switching, so that it can be dropped after the new
    // one is current.
    QWidget* previous = outerStack->currentWidget();
    if (previous == widget) {
        return;
    }
    // The widget is added only if it is not already present, which keeps showPages from adding the
    // page stack twice.
    if (outerStack->indexOf(widget) < 0) {
        outerStack->addWidget(widget);
    }
    outerStack->setCurrentWidget(widget);
    // The page stack is excluded here, so leaving the pages for an overlay keeps them intact.
    if (previous != nullptr && previous != pageStack) {
        outerStack->removeWidget(previous);
        // Deletion is deferred, because this often runs from a handler inside the widget being
        // replaced.
        previous->deleteLater();
    }
}

void Dialog::showPages()
{
    showWidget(pageStack);
}

void Dialog::showStatusPage(StatusDialogPage* page)
{
    connectPage(page);
    showWidget(page);
}

void Dialog::showStatus(const QString& header, const StatusDialogPage::Status& status)
{
    auto* page = new StatusDialogPage(header, status);
    page->addCloseButton(translateToQString("Close"));
    showStatusPage(page);
}

DialogPage* Dialog::currentPage() const
{
    return qobject_cast<DialogPage*>(pageStack->currentWidget());
}

int Dialog::pageCount() const
{
    return pageStack->count();
}

QWidget* Dialog::overlay() const
{
    QWidget* current = outerStack->currentWidget();
    return current != pageStack ? current : nullptr;
}

void Dialog::onClose()
{
    emit closeRequested();
}

void Dialog::onBack()
{
    // With an overlay shown, back only removes the overlay; the top page stays.
    if (outerStack->currentWidget() != pageStack) {
        showPages();
        return;
    }
    if (QWidget* page = pageStack->currentWidget()) {
        pageStack->removeWidget(page);
        page->deleteLater();
    }
    if (pageStack->count() == 0) {
        emit closeRequested();
        return;
    }
    // The last remaining widget is shown, because removing the current one leaves the stack's
    // current index at another position.
    pageStack->setCurrentIndex(pageStack->count() - 1);
}

} // namespace Primitives
