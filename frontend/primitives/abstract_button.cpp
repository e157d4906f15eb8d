/*
 * Implements the base button's cursor, disabled-press and Enter behaviour by filtering its own
 * events and overriding key presses.
 */
#include "frontend/primitives/abstract_button.h"

#include <QEvent>
#include <QKeyEvent>

namespace Primitives {

AbstractButton::AbstractButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // The button filters its own events, so eventFilter sees each one before the normal handler
    // does.
    installEventFilter(this);
    setCursor(Qt::PointingHandCursor);
}

void AbstractButton::setClickOnEnter(bool on)
{
    clickOnEnter = on;
}

bool AbstractButton::eventFilter(QObject* watched, QEvent* event)
{
    if (!isEnabled() && event->type() == QEvent::MouseButtonPress) {
        event->ignore();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void AbstractButton::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace Primitives
