#include "frontend/app/main_window.h"

namespace {

MainWindow* theWindow = nullptr;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    theWindow = this;
}

MainWindow::~MainWindow()
{
    if (theWindow == this) {
        theWindow = nullptr;
    }
}

MainWindow* getMainWindow()
{
    return theWindow;
}
