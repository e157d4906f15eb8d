/*
 * Keeps pages in a stacked widget inside a vertical scroll area below a ContextArea. pushPage and
 * popPage change the top page. On each change the old top is disconnected, updateContext refreshes
 * the context area's title, buttons and Back visibility from the new top, and connectCurrentPage
 * links that page. The navigator handles Back itself by popping, unless only the root page is
 * left.
 */
#include "frontend/primitives/page_navigator.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/scroll_area.h"

#include <QFrame>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// Sized by its current page alone, so a short page does not keep the height
// of a taller one beneath it.
class ResizableStackedWidget : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;

    QSize sizeHint() const override
    {
        if (auto* page = currentWidget())
            return page->sizeHint();
        // QStackedWidget derives from QFrame; this is the size hint of an empty stack.
        return QFrame::sizeHint();
    }

    QSize minimumSizeHint() const override
    {
        if (auto* page = currentWidget())
            return page->minimumSizeHint();
        return QWidget::minimumSizeHint();
    }

    // The scroll area asks this for the height at its width (the stacked
    // layout would answer for the tallest page, the covered ones too).
    int heightForWidth(int width) const override
    {
        if (auto* page = currentWidget())
            return page->heightForWidth(width);
        return QStackedWidget::heightForWidth(width);
    }
};

// Never squeezes a page below its minimum width.
class VerticalScrollArea : public ScrollArea {
public:
    using ScrollArea::ScrollArea;

    QSize minimumSizeHint() const override
    {
        const QSize own = ScrollArea::minimumSizeHint();
        const int contentWidth = widget() ? widget()->minimumSizeHint().width() : 0;
        // The width is the content's minimum width plus the vertical scroll bar's width, so the
        // bar neither covers nor squeezes the page; the height stays as ScrollArea gives it.
        return {contentWidth + verticalScrollBar()->width(), own.height()};
    }
};

} // namespace

PageNavigator::PageNavigator(Page* initialPage, QWidget* parent)
    : QWidget(parent)
    , context(new ContextArea(QString(), this))
    , scroll(new VerticalScrollArea(this))
    , stack(new ResizableStackedWidget())
{
    // Registering the type lets Page* travel in QVariant and in queued connections.
    qRegisterMetaType<Primitives::PageNavigator::Page*>("Primitives::PageNavigator::Page*");
    // The scroll area takes over the stack, which was created without a parent.
    scroll->setWidget(stack);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(context);
    layout->addWidget(scroll);

    setRootPage(initialPage);
    connect(context, &ContextArea::buttonPressed, this, &PageNavigator::onButtonPressed);
}

void PageNavigator::setRootPage(Page* page)
{
    // Pops without refresh so that no intermediate page is shown in the context area.
    while (stack->count() > 0)
        popPage(false);
    if (page)
        pushPage(page);
}

void PageNavigator::pushPage(Page* page)
{
    if (!page)
        return;
    // Must run before setCurrentWidget, while currentPage() still returns the old top.
    disconnectCurrentPage();
    // The stack becomes the page's parent.
    stack->addWidget(page);
    stack->setCurrentWidget(page);
    updateContext();
    connectCurrentPage();
}

void PageNavigator::popPage(bool refresh)
{
    auto* page = currentPage();
    if (!page)
        return;
    disconnectCurrentPage();
    stack->removeWidget(page);
    // removeWidget leaves the stack as parent, so the page is hidden until deleteLater deletes it;
    // deferring the delete keeps the page alive while its own code may still be on the call stack.
    page->hide();
    page->deleteLater();
    if (refresh && currentPage()) {
        updateContext();
        connectCurrentPage();
    }
}

PageNavigator::Page* PageNavigator::currentPage() const
{
    return qobject_cast<Page*>(stack->currentWidget());
}

ContextArea* PageNavigator::contextArea() const
{
    return context;
}

QScrollArea* PageNavigator::scrollArea() const
{
    return scroll;
}

int PageNavigator::pageCount() const
{
    return stack->count();
}

void PageNavigator::onButtonPressed(ContextArea::ItemType buttonType)
{
    // With this check the root page is never popped by Back.
    if (buttonType == ContextArea::Back && stack->count() > 1)
        popPage(true);
}

void PageNavigator::onButtonsUpdated()
{
    if (auto* page = currentPage())
        context->setButtons(page->buttons());
}

// Needs a non-null currentPage(); both callers either check for one or have just pushed one.
void PageNavigator::updateContext()
{
    auto* page = currentPage();
    context->setBackButtonVisible(stack->count() > 1);
    context->setTitle(page->title());
    context->setButtons(page->buttons());
    // The stack's size hints follow the current page, so the layout must be told that they
    // changed.
    stack->updateGeometry();
    scroll->verticalScrollBar()->setValue(0);
}

void PageNavigator::connectCurrentPage()
{
    auto* page = currentPage();
    // UniqueConnection keeps a page from being connected twice.
    connect(page, &Page::buttonsUpdated, this, &PageNavigator::onButtonsUpdated, Qt::UniqueConnection);
    connect(page, &Page::openNewPageRequested, this, &PageNavigator::pushPage, Qt::UniqueConnection);
    connect(context, &ContextArea::buttonPressed, page, &Page::onButtonPressed, Qt::UniqueConnection);
}

// Detaches the top page, so a covered or leaving page is silent.
void PageNavigator::disconnectCurrentPage()
{
    auto* page = currentPage();
    if (!page)
        return;
    // Drops every connection from the page to the navigator.
    disconnect(page, nullptr, this, nullptr);
    disconnect(context, &ContextArea::buttonPressed, page, &Page::onButtonPressed);
}

} // namespace Primitives

namespace Page {

QString Empty::title() const
{
    return translateToQString("Empty page");
}

std::list<Primitives::ContextArea::Button> Empty::buttons() const
{
    // The empty page shows no buttons and ignores every press.
    return {};
}

void Empty::onButtonPressed(Primitives::ContextArea::ItemType)
{
}

} // namespace Page
