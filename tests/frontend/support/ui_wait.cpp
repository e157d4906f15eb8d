#include "tests/frontend/support/ui_wait.h"

#include "tests/frontend/support/qt_test_env.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace FrontendTest {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
               const std::source_location& where)
{
    const bool met = QTest::qWaitFor(condition, static_cast<int>(deadline.count()));
    // What the condition's event closed (a dialog, a page) goes now, as it
    // would on the next turn of the program's event loop.
    flushDeletions();
    if (!met) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the condition was not met within " << deadline.count() << " ms";
    }
    return met;
}

void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

bool animating(const QWidget& root)
{
    for (const QAbstractAnimation* animation : root.findChildren<QAbstractAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1) return true;
    }
    return false;
}

std::vector<QRect> shapeOf(const QWidget& root)
{
    std::vector<QRect> shape{root.geometry()};
    for (const QWidget* widget : root.findChildren<QWidget*>())
        shape.push_back(widget->isVisible() ? widget->geometry() : QRect());
    return shape;
}

} // namespace

void settle(QWidget& root, const std::source_location& where)
{
    // Each state change of a button or switch runs for 200 ms, the side
    // panel's slide half a second: wait for the runs, not for a time.
    waitUntil([&] { return !animating(root); }, kDeadline, where);
    // A layout pass can ask for another (a wrapping label learns its width,
    // a scroll area its content's height): run the passes until nothing
    // below the root moves or resizes any more.
    for (int pass = 0; pass < 50; ++pass) {
        const std::vector<QRect> before = shapeOf(root);
        flushDeletions();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        if (shapeOf(root) == before) break;
    }
}

QString saveSettled(QWidget& widget, const QString& name, const std::source_location& where)
{
    settle(widget, where);
    return TestEnv::saveScreenshot(widget, name);
}

} // namespace FrontendTest
