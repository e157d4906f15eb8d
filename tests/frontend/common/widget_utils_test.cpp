/*
 * Checks three widget helpers. clearLayout empties a layout, including nested layouts, and removes
 * widgets through deferred delete events. replaceWidget finds a widget inside nested layouts, puts
 * the new one in its slot, hides the old one for deferred deletion and points the caller's
 * variable at the new widget. copyToClipboard keeps non-ASCII text intact.
 */
#include "frontend/common/widget_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void runDeferredDeletes()
{
    // Deferred deletions happen only when DeferredDelete events are delivered. Sending them by
    // hand lets a test see the deletion without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(WidgetUtils, ClearLayoutEmptiesNestedLayoutsAndDeletesWidgetsLater)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    QPointer<QLabel> top = new QLabel("top");
    layout->addWidget(top);
    layout->addSpacerItem(new QSpacerItem(10, 10));
    auto* nested = new QHBoxLayout;
    QPointer<QLabel> inner = new QLabel("inner");
    nested->addWidget(inner);
    layout->addLayout(nested);

    // The spacer, the nested layout and both labels all leave the layout at once, so the count
    // drops to 0 before any widget is deleted.
    clearLayout(layout);
    EXPECT_EQ(layout->count(), 0);
    EXPECT_FALSE(top.isNull()) << "widgets go through the event loop";
    runDeferredDeletes();
    EXPECT_TRUE(top.isNull());
    EXPECT_TRUE(inner.isNull());
    // A null layout is accepted and does nothing.
    clearLayout(nullptr);
}

TEST(WidgetUtils, ReplaceWidgetFindsChildLayoutsAndHidesTheOldOne)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* nested = new QHBoxLayout;
    layout->addLayout(nested);
    QWidget* current = new QLabel("old");
    nested->addWidget(current);
    // Showing the host first means the old widget is visible before the swap, so isHidden below
    // reflects the hide done by replaceWidget.
    host.show();
    QPointer<QWidget> old = current;
    auto* replacement = new QLabel("new");

    replaceWidget(layout, current, replacement);
    // current is passed by reference and now points to the replacement widget.
    EXPECT_EQ(current, replacement);
    EXPECT_TRUE(old->isHidden());
    // Index 0 of the nested layout is the old widget's slot, so the replacement took its place
    // there rather than being added to the outer layout.
    EXPECT_EQ(nested->indexOf(replacement), 0);
    runDeferredDeletes();
    EXPECT_TRUE(old.isNull());
}

TEST(WidgetUtils, CopyToClipboardKeepsNonAsciiText)
{
    copyToClipboard("Серийный номер: 0A1B");
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Серийный номер: 0A1B"));
}

} // namespace
