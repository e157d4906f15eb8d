// The certificate export dialog on the real backend over the demo tokens:
// DER and PEM files equal to what the openssl CLI makes of the token's
// certificate, the format following the option and not the name, a target
// that cannot be written, and cancelling the file choice.
#include "frontend/app/export_cert_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/export_cert_page.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/radio_button.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/frontend/app/object_dialogs_test_support.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace object_dialogs_test {
namespace {

namespace fs = std::filesystem;

// The demo certificate "Demo User RSA" of the flash key: its first object.
Backend::Types::oid_t demoUserCertificate()
{
    const auto objects = Backend::getObjectList(interface_test::tokenWithSerial(interface_test::kFlashKey));
    EXPECT_FALSE(objects.empty());
    return objects.empty() ? 0 : objects.front();
}

// What the openssl CLI writes for the demo certificate in this form.
std::string opensslForm(const char* form)
{
    const fs::path out = scratch() / (std::string("openssl.") + form);
    interface_test::shell("openssl x509 -in '" + (kDemoData / "rsa2048.cert.pem").string() + "' -outform " + form +
                          " -out '" + out.string() + "'");
    return bytesOf(out);
}

void chooseInDialog(Primitives::ExportCertPage& page, const QString& name)
{
    buttonNamed(page, translateToQString("Export"))->click();
    ASSERT_TRUE(page.chooser()->isVisible());
    page.chooser()->setDirectory(QString::fromStdString(scratch().string()));
    page.chooser()->selectFile(name);
    QMetaObject::invokeMethod(page.chooser(), "accept");
}

TEST(ExportCertDialog, WritesTheFormatOfTheOptionWhateverTheName)
{
    const struct {
        bool pem;
        const char* name;     // typed into the chooser
        const char* written;  // the file that appears
        const char* form;
    } cases[] = {
        {false, "plain", "plain.cer", "DER"},
        {true, "plain", "plain.pem", "PEM"},
        {false, "named.pem", "named.pem", "DER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ExportCertDialog dialog(demoUserCertificate());
        host(dialog);
        auto* page = dialog.exportPage();
        if (c.pem) page->pemOption()->click();
        chooseInDialog(*page, c.name);
        EXPECT_EQ(waitForResult(dialog), (ShownStatus{"The certificate was successfully exported", ""}));
        EXPECT_EQ(bytesOf(scratch() / c.written), opensslForm(c.form));
    }
}

TEST(ExportCertDialog, TargetThatCannotBeWrittenLeavesNothingBehind)
{
    const fs::path folder = scratch() / "unwritable";
    fs::create_directories(folder / "taken.cer");
    const struct {
        const char* name;
        fs::path target;
    } cases[] = {
        {"NoFolder", folder / "missing" / "x.cer"},
        // Only the final rename fails: the temporary file must go again.
        {"DirectoryInTheWay", folder / "taken.cer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportCertDialog dialog(demoUserCertificate());
        host(dialog);
        dialog.exportPage()->onFileSelected(QString::fromStdString(c.target.string()));
        EXPECT_EQ(waitForResult(dialog), (ShownStatus{"Specify another path", "Export of the object is not possible"}));
    }
    std::vector<fs::path> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{folder / "taken.cer"});
}

TEST(ExportCertDialog, CancellingTheFileChoiceClosesTheDialog)
{
    ExportCertDialog dialog(demoUserCertificate());
    host(dialog);
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    buttonNamed(*dialog.exportPage(), "Export")->click();
    dialog.exportPage()->chooser()->reject();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(dialog.overlay(), nullptr);
}

TEST(ExportCertDialog, Pictures)
{
    TestEnv::useRussianCatalogue();
    {
        ExportCertDialog dialog(demoUserCertificate());
        host(dialog);
        dialog.exportPage()->pemOption()->click();
        saveSettled(dialog, "export_dialog_page");
        chooseInDialog(*dialog.exportPage(), "picture");
        waitForResult(dialog);
        saveSettled(dialog, "export_dialog_success");
    }
    {
        ExportCertDialog dialog(demoUserCertificate());
        host(dialog);
        dialog.exportPage()->onFileSelected(QString::fromStdString((scratch() / "missing" / "x.cer").string()));
        waitForResult(dialog);
        saveSettled(dialog, "export_dialog_failed");
    }
    TestEnv::useMessageIds();
}

} // namespace
} // namespace object_dialogs_test
