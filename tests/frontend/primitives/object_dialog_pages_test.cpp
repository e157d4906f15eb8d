// The confirmation page of a deletion, the export page and the two import
// pages: their texts per kind, the file choosers they drive and what they
// report, outside names shown as typed; and each page in Russian as a picture.
#include "frontend/primitives/delete_object_page.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/export_cert_page.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/import_cert_page.h"
#include "frontend/primitives/import_password_page.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/radio_button.h"
#include "frontend/primitives/text_button.h"
#include "tests/frontend/support/dialog_results.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace FrontendTest;
using Primitives::DeleteObjectPage;
using Primitives::ExportCertPage;
using Primitives::ImportCertPage;
using Primitives::ImportPasswordPage;
using Primitives::TextButton;

// The side panel that hosts dialogs is 384 pixels wide.
constexpr QSize panelSize(384, 600);

// What the chooser's "Save"/"Open" does with the name typed.
void accept(QFileDialog* chooser)
{
    // QFileDialog declares accept() as protected, so the slot is called by name through the
    // meta-object system. As with a real Save or Open, this emits fileSelected.
    QMetaObject::invokeMethod(chooser, "accept");
}

QString descriptionOf(const Primitives::DialogPage& page)
{
    return page.header()->descriptionLabel()->text();
}

// A page laid out in a dialog of the side panel's size.
class Hosted {
public:
    // The dialog takes the page as its current page, is hosted at the panel's height and is
    // settled so the geometry checks see a finished layout.
    explicit Hosted(Primitives::DialogPage* page)
    {
        dialog.pushPage(page);
        FrontendTest::host(dialog, panelSize.height());
        settle();
    }
    void settle() { FrontendTest::settle(dialog); }
    void save(const QString& name) { FrontendTest::saveSettled(dialog, name); }
    Primitives::Dialog dialog;
};

// --- Deletion ---------------------------------------------------------------

TEST(DeleteObjectPage, QuestionAndWarningPerKind)
{
    // Kind 0 is certificate and key pair, kind 1 is certificate and kind 2 is key pair, as the
    // warnings below spell out. A key pair's question ignores any certificate info.
    const DeleteObjectPage::CertificateInfo ivan{"Ivan", "05.03.2027"};
    // The question runs over three lines: the ask, the owner and the expiry.
    const QString certificateQuestion = "Are you sure you want to delete\ncertificate owned by Ivan\nand expiring at 05.03.2027?";
    struct Case {
        int kind;
        std::optional<DeleteObjectPage::CertificateInfo> info;
        QString question;
        QString warning;
    } cases[] = {
        {0, ivan, certificateQuestion, "<b>Warning:</b> After deletion<br />certificate and key pair cannot be restored"},
        {1, ivan, certificateQuestion, "<b>Warning:</b> After deletion<br />certificate cannot be restored"},
        {2, std::nullopt, "Are you sure you want to delete\nkey pair?",
         "<b>Warning:</b> After deletion<br />key pair cannot be restored"},
        {2, ivan, "Are you sure you want to delete\nkey pair?",
         "<b>Warning:</b> After deletion<br />key pair cannot be restored"},
        {7, std::nullopt, "", ""},
        {-1, ivan, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        DeleteObjectPage page("Deleting certificate", c.kind, c.info);
        EXPECT_EQ(page.header()->titleLabel()->text(), "Deleting certificate");
        EXPECT_EQ(descriptionOf(page), c.question);
        EXPECT_EQ(page.warningLabel()->text(), c.warning);
        // Only "Close": the dialog adds Delete.
        EXPECT_EQ(buttonTexts(page), QStringList{"Close"});
    }
}

TEST(DeleteObjectPage, TheWarningStands28PixelsBelowTheQuestion)
{
    DeleteObjectPage page("Deleting certificate", 2, std::nullopt);
    page.resize(480, 400);
    page.show();
    // Processing events lets the layout place the warning before its offset is read.
    QCoreApplication::processEvents();
    const QWidget* content = page.content();
    ASSERT_NE(content, nullptr);
    // The warning's top sits 28 pixels below the top of the content widget.
    EXPECT_EQ(page.warningLabel()->mapTo(content, QPoint(0, 0)).y(), 28);
}

TEST(DeleteObjectPage, CertificateWithoutOwnerOrExpiryIsStillAskedAbout)
{
    const struct {
        DeleteObjectPage::CertificateInfo info;
        QString question;
    } cases[] = {
        {{"Ivan", ""}, "Are you sure you want to delete\ncertificate owned by Ivan?"},
        {{"", "05.03.2027"}, "Are you sure you want to delete\ncertificate expiring at 05.03.2027?"},
        {{"", ""}, "Are you sure you want to delete\ncertificate?"},
    };
    for (const auto& c : cases) {
        DeleteObjectPage page("Deleting certificate", 1, c.info);
        EXPECT_EQ(descriptionOf(page), c.question);
    }
    // For kind 0 the certificate info is required. Without it the constructor throws
    // invalid_argument.
    EXPECT_THROW(DeleteObjectPage("Deleting certificate", 0, std::nullopt), std::invalid_argument);
}

TEST(DeleteObjectPage, OwnerIsShownAsTyped)
{
    DeleteObjectPage page("Deleting certificate", 1,
                          DeleteObjectPage::CertificateInfo{"<b>Evil</b><br>Corp\nLtd {2}", "05.03.2027"});
    const QString shown = descriptionOf(page);
    // Tags stay text (the description has no markup), and neither a "<br>"
    // nor a line break of the name splits the question's three lines.
    EXPECT_TRUE(shown.contains(QString::fromUtf8("owned by <b>Evil</b><\u200Bbr>Corp Ltd {2}\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("and expiring at 05.03.2027?"));
    // Exactly two newlines means the question keeps its three lines, whatever the owner name
    // holds.
    EXPECT_EQ(shown.count('\n'), 2);
}

// --- Export -------------------------------------------------------------------

class ExportPage : public ::testing::Test {
protected:
    // Every file the export writes lands in this temporary folder, which is removed with the
    // fixture.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Types `name` into the open chooser and accepts it.
    void choose(ExportCertPage& page, const QString& name)
    {
        // Clicking Export opens the chooser. The test then steers it into the temporary folder
        // before accepting the name.
        buttonNamed(page, "Export")->click();
        ASSERT_TRUE(page.chooser()->isVisible());
        page.chooser()->setDirectory(folder.path());
        page.chooser()->selectFile(name);
        accept(page.chooser());
    }

    QTemporaryDir folder;
};

TEST_F(ExportPage, DerIsPreselectedAndTheChooserFollowsTheFormat)
{
    ExportCertPage page("Export certificate");
    EXPECT_EQ(page.header()->titleLabel()->text(), "Export certificate");
    EXPECT_EQ(descriptionOf(page), "");
    EXPECT_EQ(buttonTexts(page), (QStringList{"Close", "Export"}));
    EXPECT_TRUE(page.derOption()->isChecked());
    EXPECT_FALSE(page.pemOption()->isChecked());

    auto* chooser = page.chooser();
    EXPECT_EQ(chooser->windowTitle(), "Choose file");
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::AnyFile);
    // DER files use "cer" as filter and suffix, and switching to PEM changes both to "pem".
    EXPECT_EQ(chooser->nameFilters(), QStringList{"*.cer"});
    EXPECT_EQ(chooser->defaultSuffix(), "cer");

    page.pemOption()->click();
    EXPECT_FALSE(page.derOption()->isChecked());
    EXPECT_EQ(chooser->nameFilters(), QStringList{"*.pem"});
    EXPECT_EQ(chooser->defaultSuffix(), "pem");
    page.derOption()->click();
    EXPECT_EQ(chooser->nameFilters(), QStringList{"*.cer"});
    EXPECT_EQ(chooser->defaultSuffix(), "cer");
    // Changing the format only reconfigures the chooser and never opens it.
    EXPECT_FALSE(chooser->isVisible());
}

TEST_F(ExportPage, ChosenFileAndFormatAreKeptAndReportedOnce)
{
    ExportCertPage page("Export certificate");
    QSignalSpy selected(&page, &ExportCertPage::fileSelected);
    QSignalSpy rejected(&page, &ExportCertPage::dialogRejected);

    // A name without suffix gets the one of the format.
    choose(page, "plain");
    // A name without a suffix gets the current format's suffix: "plain" becomes plain.cer, with
    // format 0 for DER.
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(page.format(), 0);
    EXPECT_EQ(page.path(), std::filesystem::path(folder.filePath("plain.cer").toStdString()));

    // The format follows the option, not the name; non-ASCII names arrive as UTF-8.
    page.pemOption()->click();
    choose(page, QString::fromUtf8("сертификат.cer"));
    ASSERT_EQ(selected.count(), 2);
    // The format is 1 because PEM is checked, even though the name ends in ".cer".
    EXPECT_EQ(page.format(), 1);
    // The path's bytes are the UTF-8 encoding of the Cyrillic name.
    EXPECT_EQ(page.path().string(), folder.filePath(QString::fromUtf8("сертификат.cer")).toUtf8().toStdString());

    // Cancelling reports it and keeps the last choice.
    buttonNamed(page, "Export")->click();
    // Rejecting the chooser emits dialogRejected once. The earlier path and format are kept and no
    // further fileSelected is sent.
    page.chooser()->reject();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(page.format(), 1);
    EXPECT_EQ(page.path().string(), folder.filePath(QString::fromUtf8("сертификат.cer")).toUtf8().toStdString());
}

// --- Import -------------------------------------------------------------------

TEST(ImportPages, FilePageChoosesOneExistingFileAndShowsItsName)
{
    QTemporaryDir folder;
    const QString first = folder.filePath("first.pem");
    const QString second = folder.filePath("second.p12");
    // The files are created empty so that the chooser, which accepts only existing files, will
    // take them.
    for (const QString& name : {first, second}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    auto* page = new ImportCertPage("Object import");
    Hosted hosted(page);
    EXPECT_EQ(page->header()->titleLabel()->text(), "Object import");
    EXPECT_EQ(buttonTexts(*page), QStringList{"Close"});
    auto* chooser = page->chooser();
    EXPECT_EQ(chooser->windowTitle(), "Choose file");
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    // The chooser is read-only, so the import cannot rename or delete files through it.
    EXPECT_TRUE(chooser->testOption(QFileDialog::ReadOnly));
    EXPECT_EQ(chooser->nameFilters(),
              QStringList{".p12, .pfx, .der, .pem, .cer, .crt (*.p12 *.pfx *.der *.pem *.cer *.crt)"});
    EXPECT_EQ(page->chooseButton()->text(), "Choose file");

    QSignalSpy selected(page, &ImportCertPage::fileSelected);
    for (const QString& path : {first, second}) {
        page->chooseButton()->click();
        ASSERT_TRUE(chooser->isVisible());
        chooser->selectFile(path);
        accept(chooser);
        ASSERT_FALSE(selected.isEmpty());
        // Each accepted pick emits the full path once, while the button shows only the file name.
        EXPECT_EQ(selected.takeFirst().at(0).toString(), path);
        EXPECT_EQ(page->chooseButton()->text(), QFileInfo(path).fileName());
    }
    EXPECT_TRUE(selected.isEmpty());

    // Cancelling changes nothing.
    page->chooseButton()->click();
    // Rejecting emits nothing and the button keeps the last file's name.
    chooser->reject();
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(page->chooseButton()->text(), "second.p12");
}

TEST(ImportPages, FileNameIsShownAsTypedAndFitsTheColumn)
{
    QTemporaryDir folder;
    const QString tricky = folder.filePath("<b>x<br>y\nz.pem");
    const QString longName = folder.filePath(QString(120, 'a') + ".pem");
    for (const QString& name : {tricky, longName}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto* page = new ImportCertPage("Object import");
    Hosted hosted(page);
    // The button's height with no file chosen is the one-line reference for the checks below.
    const int oneLine = page->chooseButton()->sizeHint().height();

    QSignalSpy selected(page, &ImportCertPage::fileSelected);
    // The chooser's answer as it reports it (its own selection of such
    // names is Qt's business).
    auto pick = [&](const QString& path) {
        page->chooseButton()->click();
        // The chooser is hidden and its fileSelected signal emitted directly with the tricky path,
        // so only the page's reaction is tested.
        page->chooser()->hide();
        emit page->chooser()->fileSelected(path);
        hosted.settle();
        ASSERT_FALSE(selected.isEmpty()) << path.toStdString() << " not chosen";
        EXPECT_EQ(selected.takeFirst().at(0).toString().toStdString(), path.toStdString());
        EXPECT_TRUE(selected.isEmpty());
    };
    pick(tricky);
    // The name's newline becomes a blank and "<br>" gets a zero-width space inside it, so the name
    // stays on one line as typed.
    EXPECT_EQ(page->chooseButton()->text(), QString::fromUtf8("<b>x<\u200Bbr>y z.pem"));
    const auto* label = page->chooseButton()->findChild<Primitives::Label*>();
    ASSERT_NE(label, nullptr);
    auto* reference = Primitives::LabelBuilder().text("x").pixelSize(label->font().pixelSize()).build();
    EXPECT_EQ(label->sizeHint().height(), reference->sizeHint().height()) << "one line";
    delete reference;
    EXPECT_EQ(page->chooseButton()->sizeHint().height(), oneLine);

    pick(longName);
    const QString shown = page->chooseButton()->text();
    // A name too long for the column is shortened in the middle with an ellipsis, keeping its
    // start and its ".pem" ending.
    EXPECT_TRUE(shown.startsWith("aaa") && shown.endsWith("aaa.pem") && shown.contains(QChar(0x2026))) << shown.toStdString();
    // The button's right edge stays inside the page's content margin.
    EXPECT_LE(page->chooseButton()->geometry().right(), page->width() - Primitives::DialogPage::pageContentMargins().right());
    // The dialog does not ask for more width than the 384-pixel panel gives it.
    EXPECT_LE(hosted.dialog.minimumSizeHint().width(), panelSize.width());
}

TEST(ImportPages, PasswordPageHandsOnTheFieldsTextEvenEmpty)
{
    ImportPasswordPage page("Object import");
    EXPECT_EQ(descriptionOf(page), "Container password is required\nto import object on Zorvana");
    EXPECT_EQ(page.passwordField()->placeholder(), "Enter container password");
    EXPECT_EQ(page.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(buttonTexts(page), (QStringList{"Close", "Continue"}));

    QSignalSpy continued(&page, &ImportPasswordPage::continuePressed);
    buttonNamed(page, "Continue")->click();
    ASSERT_EQ(continued.count(), 1);
    // Continue with an empty field still emits, carrying an empty secret, so the caller decides
    // what an empty password means.
    EXPECT_TRUE(qvariant_cast<Utils::SecretText>(continued.at(0).at(0)).empty());

    // Typed keys and inserted text both end up in the field. The blank and the non-ASCII letter
    // reach the secret unchanged.
    QTest::keyClicks(page.passwordField(), "pass ");
    page.passwordField()->insert(QString::fromUtf8("wörd"));
    buttonNamed(page, "Continue")->click();
    ASSERT_EQ(continued.count(), 2);
    EXPECT_EQ(qvariant_cast<Utils::SecretText>(continued.at(1).at(0)).view(), "pass wörd");
    // The secret is in no tooltip or accessible name.
    EXPECT_FALSE(page.passwordField()->toolTip().contains("pass"));
    EXPECT_FALSE(page.passwordField()->accessibleName().contains("pass"));
}

// --- Pictures -----------------------------------------------------------------

TEST(ObjectDialogPagePictures, EachPageInRussian)
{
    TestEnv::useRussianCatalogue();
    {
        Hosted hosted(new DeleteObjectPage(QString::fromUtf8("Удаление сертификата"), 0,
                                           DeleteObjectPage::CertificateInfo{"Demo User RSA", "05.03.2027"}));
        // The delete page itself has only Close, so the picture adds the Delete button that the
        // dialog would supply.
        hosted.dialog.currentPage()->addButton(QString::fromUtf8("Удалить"));
        hosted.save("object_dialog_delete_certificate_page");
    }
    {
        Hosted hosted(new DeleteObjectPage(QString::fromUtf8("Удаление ключевой пары"), 2, std::nullopt));
        hosted.dialog.currentPage()->addButton(QString::fromUtf8("Удалить"));
        hosted.save("object_dialog_delete_key_pair_page");
    }
    {
        Hosted hosted(new ExportCertPage(QString::fromUtf8("Экспорт сертификата")));
        hosted.save("object_dialog_export_page");
    }
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QString::fromUtf8("сертификат пользователя с очень длинным именем файла.p12"));
        // The file must exist for the chooser to accept it, since it takes only existing files.
        QFile(file).open(QIODevice::WriteOnly);
        auto* page = new ImportCertPage(QString::fromUtf8("Импорт объекта"));
        Hosted hosted(page);
        // The Import button is disabled with its state applied at once, so the first picture shows
        // it greyed out before a file is chosen.
        auto* import = page->addButton(QString::fromUtf8("Импортировать"));
        import->setEnabled(false);
        import->applyStateImmediately();
        hosted.save("object_dialog_import_file_page");
        // Choosing the long-named file gives the second picture, with the shortened name on the
        // button.
        page->chooseButton()->click();
        page->chooser()->selectFile(file);
        accept(page->chooser());
        hosted.save("object_dialog_import_file_chosen_page");
    }
    {
        auto* page = new ImportPasswordPage(QString::fromUtf8("Импорт объекта"));
        Hosted hosted(page);
        QTest::keyClicks(page->passwordField(), "secret");
        hosted.save("object_dialog_import_password_page");
    }
    // The catalogue goes back to message ids, which the English texts in the other tests expect.
    TestEnv::useMessageIds();
}

} // namespace
