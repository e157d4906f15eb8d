/*
 * Implements the pixel helpers of the control tests: renderOnWhite paints a widget over white, the
 * palette functions give theme colours as they look on white, and near compares two colours
 * channel by channel. showAndExpose and hover drive a widget into a state, and settle waits until
 * the animations that state starts have ended, so a test renders only after settle returns.
 */
#include "tests/frontend/primitives/pixel_probe.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"
#include "tests/frontend/support/ui_wait.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QDebug>
#include <QPropertyAnimation>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace PixelProbe {

QImage renderOnWhite(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // render() puts the top-left of what it paints at the target offset; with
    // a mask that is the mask's corner, not the widget's.
    const QPoint offset = widget.mask().isEmpty() ? QPoint() : widget.mask().boundingRect().topLeft();
    // DrawChildren without DrawWindowBackground leaves the widget's own background out, so white
    // shows through it.
    widget.render(&image, offset, QRegion(), QWidget::DrawChildren);
    return image;
}

const QColor& palette(int id)
{
    return HelmParams::instance().color(id);
}

QColor onWhite(const QColor& colour)
{
    return Primitives::blendColors(QColor(Qt::white), colour);
}

QColor paletteOnWhite(int id)
{
    return onWhite(HelmParams::instance().color(id));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance)
{
    // Only red, green and blue are compared; alpha is ignored, e.g. with tolerance 3, 250 and 253
    // match but 250 and 254 do not.
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel " << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

void showAndExpose(QWidget& widget)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

void hover(QWidget& widget, bool on)
{
    // The attribute is set before the event is sent so the widget's handler already sees the new
    // under-mouse state.
    widget.setAttribute(Qt::WA_UnderMouse, on);
    QEvent event(on ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

bool settle(QObject& object)
{
    const auto running = [&object] {
        QList<const QAbstractAnimation*> found;
        for (const QAbstractAnimation* animation : object.findChildren<QAbstractAnimation*>()) {
            // A loop count of -1 repeats for ever, so such animations are skipped or settle could
            // never succeed.
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1) found << animation;
        }
        return found;
    };
    const bool ok = FrontendTest::waitUntil([&] { return running().isEmpty(); });
    // On timeout each animation still running is logged with its property, time, duration, loops
    // and parent to show what kept the widget busy.
    if (!ok) {
        for (const QAbstractAnimation* animation : running()) {
            auto* p = qobject_cast<const QPropertyAnimation*>(animation);
            qWarning() << "running" << (p ? p->propertyName() : QByteArray()) << animation->currentTime()
                       << animation->duration() << animation->loopCount() << animation->parent();
        }
    }
    return ok;
}

} // namespace PixelProbe
