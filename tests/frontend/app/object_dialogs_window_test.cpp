// The object dialogs hosted by the real main window on the stand-in with the
// real backend: a certificate exported as PEM and then deleted with its key
// pair after the User logs in, each dialog sliding in and out of the side
// panel; pictures of the whole window with each dialog.
#include "backend/backend_interface.h"
#include "frontend/app/delete_object_dialog.h"
#include "frontend/app/export_cert_dialog.h"
#include "frontend/app/main_window.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/delete_object_page.h"
#include "frontend/primitives/export_cert_page.h"
#include "frontend/primitives/file_dialog.h"
#include "frontend/primitives/radio_button.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/frontend/app/object_dialogs_test_support.h"
#include "tests/frontend/support/main_window_fixture.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace object_dialogs_test;

// Switches to the Russian catalogue before the main window is built and back only after it is torn
// down, so every text is looked up through translateToQString.
class ObjectDialogsInTheWindow : public MainWindowTest::MainWindowFixture {
protected:
    void SetUp() override
    {
        TestEnv::useRussianCatalogue();
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        TestEnv::useMessageIds();
    }

    // Hosts the dialog for the token and waits until the window shows it.
    void host(Primitives::Dialog* dialog, Backend::Types::tid_t tid)
    {
        // The window shows the dialog for this token; the wait fails the test if some other dialog
        // ends up hosted.
        window().showDialog(dialog, tid);
        ASSERT_EQ(waitForDialog(), dialog);
    }

    // Closes the result page; the window drops the dialog.
    void closeResult(Primitives::Dialog& dialog)
    {
        // The window deletes the dialog once it drops it. The QPointer turns null then, where a
        // raw reference would dangle.
        QPointer<Primitives::Dialog> guard(&dialog);
        buttonNamed(waitForResultPage(dialog), translateToQString("Close"))->click();
        EXPECT_TRUE(waitUntil([&] { return window().hostedDialog() == nullptr; }));
        // Checks that the window dropped the dialog and also deleted it.
        EXPECT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the window deletes it";
    }
};

// Exports the flash key's first object, the demo certificate, then deletes it in a second dialog
// within the same window.
TEST_F(ObjectDialogsInTheWindow, CertificateExportedThenDeletedWithItsKeyPair)
{
    selectToken("Flash Key");
    const auto tid = tokenWithLabel("Flash Key");
    const auto oid = Backend::getObjectList(tid).front();

    // Created with new because the window takes the dialog and deletes it, as closeResult checks.
    auto* exporting = new ExportCertDialog(oid);
    host(exporting, tid);
    exporting->exportPage()->pemOption()->click();
    settle();
    saveScreenshot("window_export_dialog");
    buttonNamed(*exporting->exportPage(), translateToQString("Export"))->click();
    auto* chooser = exporting->exportPage()->chooser();
    ASSERT_TRUE(chooser->isVisible());
    // The chooser is aimed at a folder in the fixture's home and given the name "demo" without a
    // suffix. With the PEM option chosen, the file appears as demo.pem.
    fs::create_directories(home() / "export");
    chooser->setDirectory(QString::fromStdString((home() / "export").string()));
    chooser->selectFile("demo");
    QMetaObject::invokeMethod(chooser, "accept");
    EXPECT_EQ(waitForResult(*exporting).text, translateToQString("The certificate was successfully exported"));
    // The reference is the demo certificate file rewritten as PEM by openssl; the export must
    // match it byte for byte.
    interface_test::shell("openssl x509 -in '" + (kDemoData / "rsa2048.cert.pem").string() + "' -outform PEM -out '" +
                          (home() / "openssl.pem").string() + "'");
    EXPECT_EQ(bytesOf(home() / "export" / "demo.pem"), bytesOf(home() / "openssl.pem"));
    closeResult(*exporting);

    auto* deleting = new DeleteObjectDialog(tid, oid);
    // The spy is made before hosting, so no emission of objectDeleted is missed.
    QSignalSpy deleted(deleting, &DeleteObjectDialog::objectDeleted);
    host(deleting, tid);
    enterPin(*deleting, interface_test::kUserPin);
    // The PIN prompt must be gone and the question page current before the picture is taken.
    ASSERT_TRUE(waitUntil([&] {
        return deleting->overlay() == nullptr &&
               dynamic_cast<Primitives::DeleteObjectPage*>(deleting->currentPage()) != nullptr;
    }));
    settle();
    saveScreenshot("window_delete_dialog");
    buttonNamed(*deleting->currentPage(), translateToQString("Delete"))->click();
    EXPECT_EQ(waitForResult(*deleting).text, translateToQString("Certificate successfully deleted"));
    EXPECT_EQ(deleted.count(), 1);
    closeResult(*deleting);

    const auto left = interface_test::toolObjects("Flash Key", interface_test::kUserPin);
    // After the deletion pkcs11-tool finds no object under id 01, so the key pair went with the
    // certificate.
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const auto& object) { return object.id == "01"; }));
    // Logs the User out again, so later tests start without that session.
    Backend::logout(tid);
}

} // namespace
