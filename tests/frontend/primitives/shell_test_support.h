// Small helpers of the window-shell widget tests.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace ShellTest {

constexpr int waitMs = 10000; // only an upper bound: a loaded machine may be slow

// The pointer enters or leaves the widget, as the platform would report it.
inline void hover(QWidget* widget, bool on)
{
    widget->setAttribute(Qt::WA_UnderMouse, on);
    QEvent event(on ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Runs the event loop until `done` holds (false after waitMs).
template <typename Condition>
bool settle(Condition done)
{
    return QTest::qWaitFor(done, waitMs);
}

// Lets deferred deletions happen.
inline void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ShellTest
