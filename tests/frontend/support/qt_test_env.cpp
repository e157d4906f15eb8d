#include "tests/frontend/support/qt_test_env.h"

#include "frontend/common/locale_setup.h"
#include "frontend/common/qt_translations.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace TestEnv {

void useMessageIds()
{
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
    widget.grab().save(path);
    return path;
}

} // namespace TestEnv
