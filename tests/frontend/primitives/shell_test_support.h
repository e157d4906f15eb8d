// Small helpers of the window-shell widget tests.
#pragma once

#include "tests/frontend/support/ui_wait.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace ShellTest {

// The pointer enters or leaves the widget, as the platform would report it.
inline void hover(QWidget* widget, bool on)
{
    widget->setAttribute(Qt::WA_UnderMouse, on);
    QEvent event(on ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Runs the event loop until `done` holds (FrontendTest::waitUntil).
template <typename Condition>
bool settle(Condition done, const std::source_location& where = std::source_location::current())
{
    return FrontendTest::waitUntil(done, FrontendTest::kDeadline, where);
}

// Lets deferred deletions happen.
using FrontendTest::flushDeletions;

} // namespace ShellTest
