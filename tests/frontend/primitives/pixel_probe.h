// Helpers of the control tests: render a widget on white, compare pixels with
// palette colours, hover a widget and wait until its animations rest.
#pragma once

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

class QWidget;
class QObject;

namespace PixelProbe {

// The widget and its children painted on an opaque white image (the
// widget's own background left out).
QImage renderOnWhite(QWidget& widget);
// The theme's palette colour of `id`.
const QColor& palette(int id);
// What `colour` looks like painted on white.
QColor onWhite(const QColor& colour);
// The palette colour of `id` painted on white.
QColor paletteOnWhite(int id);
// Every channel within `tolerance`.
::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3);
// Shows the widget in its own window and waits until it is exposed.
void showAndExpose(QWidget& widget);
// Marks the widget as under the mouse (or not) and tells it so.
void hover(QWidget& widget, bool on);
// Waits until no animation among the object's descendants runs (a spinner
// runs for ever and does not count); false, and the test failed, when the
// deadline passes (FrontendTest::waitUntil).
bool settle(QObject& object);

} // namespace PixelProbe
