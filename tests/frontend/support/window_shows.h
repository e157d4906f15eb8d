#pragma once
// Records widgets shown as windows of their own while it lives: building a
// page or the window must not open stray top-level windows, which flash on
// screen and cost a native window each.
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace zv_support {

class WindowShows : public QObject {
public:
    WindowShows() { qApp->installEventFilter(this); }
    ~WindowShows() override { qApp->removeEventFilter(this); }
    WindowShows(const WindowShows&) = delete;
    WindowShows& operator=(const WindowShows&) = delete;

    // Class names of the widgets shown as windows, in order.
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) {
            shown << widget->metaObject()->className();
        }
        return false;
    }
};

} // namespace zv_support
