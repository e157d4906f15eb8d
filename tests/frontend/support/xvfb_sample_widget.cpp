// A window of one colour, for the test of the display harness: shows itself
// at (100, 120) in 300 x 200, filled with #3366cc, prints "shown" once its
// first picture reached the X server and stays until its input ends.
#include "frontend/app/display_setup.h"

#include <QApplication>
#include "tests/frontend/support/qt_lsan_suppressions.h"
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>

namespace {

class ColourWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor(0x33, 0x66, 0xcc));
        if (!announced) {
            announced = true;
            // After this paint is flushed to the server.
            QTimer::singleShot(0, [] {
                QGuiApplication::sync();
                std::puts("shown");
                std::fflush(stdout);
            });
        }
    }

private:
    bool announced = false;
};

} // namespace

int main(int argc, char** argv)
{
    // Raster painting, as the program itself paints: a GL driver loaded and
    // unloaded again leaves a block the leak sanitizer can no longer name.
    DisplaySetup::skipOpenGlOnX11();
    QApplication app(argc, argv);
    ColourWindow window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(100, 120, 300, 200);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) <= 0) {
            app.quit();
        }
    });
    return app.exec();
}
