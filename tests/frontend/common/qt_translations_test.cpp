// Qt's own dialogs read in the language of our catalogue: the file chooser of
// the import and export pages and the standard button of a message box, in
// Russian with the catalogue and English without it.
#include "frontend/common/qt_translations.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class QtTranslations : public ::testing::Test {
protected:
    void TearDown() override { TestEnv::useMessageIds(); }

    // The chooser's labels and its button row, as the user reads them.
    static QStringList chooserTexts()
    {
        QFileDialog chooser(nullptr, "caption", QDir::tempPath(), "Certificates (*.pem)");
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        QStringList texts;
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            auto* label = chooser.findChild<QLabel*>(name);
            texts << (label != nullptr ? label->text() : QString("<no %1>").arg(name));
        }
        auto* buttons = chooser.findChild<QDialogButtonBox*>("buttonBox");
        texts << (buttons != nullptr ? buttons->button(QDialogButtonBox::Open)->text() : "<no Open>");
        texts << (buttons != nullptr ? buttons->button(QDialogButtonBox::Cancel)->text() : "<no Cancel>");
        return texts;
    }

    // A message box's standard buttons. (Qt's Russian catalogue keeps "OK"
    // as it is, so Cancel and Yes show the language.)
    static QStringList messageBoxButtonTexts()
    {
        QMessageBox box(QMessageBox::Critical, "title", "text",
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes);
        return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text(),
                box.button(QMessageBox::Yes)->text()};
    }
};

TEST_F(QtTranslations, StandardDialogsReadRussianWithTheCatalogue)
{
    TestEnv::useRussianCatalogue();
    ASSERT_TRUE(installQtTranslations()) << "Qt's Russian catalogue (qttranslations5-l10n) is missing";
    EXPECT_EQ(chooserTexts(), (QStringList{"Перейти к:", "&Имя файла:", "Типы файлов:", "&Открыть", "Отмена"}));
    EXPECT_EQ(messageBoxButtonTexts(), (QStringList{"OK", "Отмена", "&Да"}));
}

TEST_F(QtTranslations, WithoutTheCatalogueQtStaysEnglishToo)
{
    TestEnv::useRussianCatalogue();
    TestEnv::useMessageIds();
    EXPECT_FALSE(installQtTranslations());
    EXPECT_EQ(chooserTexts(), (QStringList{"Look in:", "File &name:", "Files of type:", "&Open", "Cancel"}));
    EXPECT_EQ(messageBoxButtonTexts(), (QStringList{"OK", "Cancel", "&Yes"}));
}

} // namespace
