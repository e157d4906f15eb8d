// The program entry: translations, one instance per user, the main window and
// the event loop, torn down in the reverse order.
#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/display_setup.h"
#include "frontend/app/main_window.h"
#include "frontend/app/single_application.h"
#include "frontend/common/locale_setup.h"
#include "frontend/common/qt_translations.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/resources.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <new>
#include <optional>
#include <stdexcept>

namespace {

// The compiled-in fonts and pictures, registered before main runs.
const bool resourcesRegistered = (Primitives::registerResources(), true);

int safeAppExec(QApplication& app)
{
    try {
        return app.exec();
    } catch (const std::bad_alloc&) {
        try {
            Backend::deinitBackend();
        } catch (...) {
            Backend::log("deinitBackend failed");
        }
        return 1;
    }
}

// A start-up failure is shown rather than ending the program silently.
int reportStartupFailure(const std::runtime_error& error)
{
    QMessageBox::critical(nullptr, translateToQString("Error"),
                          formatToQString("The application cannot start:\n{1}", std::string(error.what())),
                          QMessageBox::Ok, QMessageBox::NoButton);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    (void)resourcesRegistered;
    initTranslations();
    DisplaySetup::skipOpenGlOnX11();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    std::optional<SingleApplication> app;
    try {
        app.emplace(argc, argv);
    } catch (const std::runtime_error& error) {
        // The application object is gone with the failure: a plain one shows it.
        QApplication plain(argc, argv);
        installQtTranslations();
        return reportStartupFailure(error);
    }
    // Qt's own texts (message box buttons, the file chooser) read as ours do.
    installQtTranslations();
    QApplication::setWindowIcon(QIcon(":/images/logo"));
    QCoreApplication::setOrganizationDomain("zorvana.example");

    try {
        if (!app->isPrimaryInstance()) {
            QMessageBox::critical(nullptr, translateToQString("Warning"),
                                  translateToQString("Application already opened!"), QMessageBox::Ok,
                                  QMessageBox::NoButton);
            return 1;
        }
    } catch (const std::runtime_error& error) {
        return reportStartupFailure(error);
    }

    MainWindow window;
    window.setWindowTitle(translateToQString("Zorvana Control Rarura"));
    window.show();
    return safeAppExec(*app);
}
