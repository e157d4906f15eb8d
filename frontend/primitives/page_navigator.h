// The page protocol of the window's content area: every content page derives
// from PageNavigator::Page, which the navigator asks for a title and context
// buttons and to which it hands the presses of those buttons.
#pragma once

#include "frontend/primitives/context_area.h"

#include <QString>
#include <QWidget>

#include <list>

namespace Primitives {

// The stack of content pages under the context area. Only its page base is
// here so far; the navigator widget comes with the context area.
class PageNavigator : public QWidget {
public:
    class Page;
};

// Base of the content pages; it holds no data. The navigator takes over a
// page handed to it and deletes it later once it leaves the stack.
class PageNavigator::Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Read when the page comes on top.
    virtual QString title() const = 0;
    // The page's context buttons, left to right; read when the page comes on
    // top and on each buttonsUpdated.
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
