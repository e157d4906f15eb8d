/*
 * Switches the shown texts between message ids and the Russian catalogue, and writes widget
 * pictures to the build's screenshot folder.
 */
#include "tests/frontend/support/qt_test_env.h"

#include "frontend/common/locale_setup.h"
#include "frontend/common/qt_translations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace TestEnv {

void useMessageIds()
{
    // With the catalogue folder given as /nonexistent no translation is expected to load, so texts
    // stay their message ids.
    installApplicationLocale("en_US.UTF-8", "/nonexistent");
    installQtTranslations();
}

void useRussianCatalogue()
{
    installApplicationLocale("ru_RU.UTF-8", ZV_CATALOGUE_DIR);
    installQtTranslations();
}

QString saveScreenshot(QWidget& widget, const QString& name)
{
    const QString dir = QStringLiteral(ZV_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    // A picture left by an earlier run must not pass for this one.
    QFile::remove(path);
    EXPECT_TRUE(widget.grab().save(path)) << "could not write " << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString() << " is empty";
    return path;
}

} // namespace TestEnv
