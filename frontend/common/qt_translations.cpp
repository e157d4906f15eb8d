/*
 * Installs Qt's own qtbase translation for the language of the current locale. It keeps the
 * translator in a static guarded pointer so each call first removes and deletes the one installed
 * before. It installs a new one only when the application object exists and our own catalogue is
 * present.
 */
#include "frontend/common/qt_translations.h"

#include "frontend/common/locale_setup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTranslator>

bool installQtTranslations()
{
    // QPointer turns null if the translator is destroyed elsewhere, for example with its parent
    // application, so the check never touches a deleted object.
    static QPointer<QTranslator> installed;
    if (installed != nullptr) {
        // The old translator is removed before any check, so a call that then returns false leaves
        // no Qt translation installed.
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !catalogueInstalled()) {
        return false;
    }
    const std::string& id = installedLocale().id;
    // Built from the id up to the dot, e.g. "ru_RU" from "ru_RU.UTF-8".
    const QLocale locale(QString::fromStdString(id.substr(0, id.find('.'))));
    // Parented to the application, which deletes it if it still exists when the application goes
    // away.
    auto* translator = new QTranslator(app);
    // Debian keeps Qt's catalogues (qtbase_ru.qm, ...) in Qt's translations folder.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Neither loaded nor installed: freed here, and `installed` stays null.
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
