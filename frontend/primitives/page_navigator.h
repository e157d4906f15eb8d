// The stack of content pages under the context area. Every content page
// derives from PageNavigator::Page, which the navigator asks for a title and
// context buttons and to which it hands the presses of those buttons. Only the
// top page is linked to the navigator; a covered page is silent.
#pragma once

#include "frontend/primitives/context_area.h"

#include <QString>
#include <QWidget>

#include <list>

class QScrollArea;
class QStackedWidget;

namespace Primitives {

class ScrollArea;

class PageNavigator : public QWidget {
    Q_OBJECT
public:
    class Page;

    // Takes `initialPage` over (it may be null).
    explicit PageNavigator(Page* initialPage, QWidget* parent = nullptr);

    // Replaces the whole stack by `page` (null empties it); the dropped pages
    // are deleted later.
    void setRootPage(Page* page);
    // Puts `page` on top and takes it over.
    void pushPage(Page* page);
    // Takes the top page off and deletes it later; with `refresh` the page
    // below is shown in the context area again.
    void popPage(bool refresh);
    // The top page, null when the stack is empty.
    Page* currentPage() const;

    ContextArea* contextArea() const;
    QScrollArea* scrollArea() const;
    int pageCount() const;

public slots:
    void onButtonPressed(Primitives::ContextArea::ItemType buttonType);
    void onButtonsUpdated();

private:
    void updateContext();
    void connectCurrentPage();
    void disconnectCurrentPage();

    ContextArea* context;
    ScrollArea* scroll;
    QStackedWidget* stack;
};

// Base of the content pages; it holds no data.
class PageNavigator::Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Read when the page comes on top.
    virtual QString title() const = 0;
    // The page's context buttons, left to right; read when the page comes on
    // top and on each buttonsUpdated while it is on top.
    virtual std::list<ContextArea::Button> buttons() const = 0;

public slots:
    // A context button was pressed while the page was on top (Back included,
    // which the navigator handles itself).
    virtual void onButtonPressed(Primitives::ContextArea::ItemType buttonType) = 0;

signals:
    // The button list, or whether a button is enabled, changed.
    void buttonsUpdated();
    // Put `page` on top of this one; the navigator takes it over.
    void openNewPageRequested(Primitives::PageNavigator::Page* page);
};

} // namespace Primitives

Q_DECLARE_METATYPE(Primitives::PageNavigator::Page*)

namespace Page {

// The navigator's first page, before the menu shows a real one.
class Empty : public Primitives::PageNavigator::Page {
    Q_OBJECT
public:
    using Primitives::PageNavigator::Page::Page;

    QString title() const override;
    std::list<Primitives::ContextArea::Button> buttons() const override;

public slots:
    void onButtonPressed(Primitives::ContextArea::ItemType buttonType) override;
};

} // namespace Page
