// The certificates page and the object information page through the real
// main window on the stand-in with the real backend: a demo token's objects
// listed in their groups, one viewed and exported, and the refusal of an
// import on a storage-only token.
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/export_cert_dialog.h"
#include "frontend/app/pages/certificates.h"
#include "frontend/app/pages/object_info.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/cert_and_key_list.h"
#include "frontend/primitives/cert_or_key_pair_data.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/message_box.h"
#include "tests/frontend/support/main_window_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace MainWindowTest;
using Area = Primitives::ContextArea;

class CertificatesWindowTest : public MainWindowFixture {
protected:
    // The certificates page of the current token, once its list is in.
    Page::Certificates* certificatesPage()
    {
        Page::Certificates* page = nullptr;
        const bool loaded = waitUntil([&] {
            // Pages of earlier choices wait for their deletion.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            page = nullptr;
            for (auto* shown : window().findChildren<Page::Certificates*>())
                if (shown->isVisible()) page = shown;
            return page != nullptr && page->pendingLoads() == 0;
        });
        EXPECT_TRUE(loaded);
        return loaded ? page : nullptr;
    }
};

TEST_F(CertificatesWindowTest, ListsViewsAndExportsAFlashKeyCertificate)
{
    selectToken("Flash Key");
    chooseMenuEntry(Primitives::BaseMenuChoose::Certificates);
    Page::Certificates* page = certificatesPage();
    ASSERT_NE(page, nullptr);
    const auto items = page->objectList()->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->objectType(), 0);
    EXPECT_EQ(items[1]->objectType(), 1);
    settle();
    saveScreenshot("window_certificates_flash_key");

    QTest::mouseDClick(items[0], Qt::LeftButton);
    Page::ObjectInfo* info = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (info = window().findChild<Page::ObjectInfo*>()) != nullptr; }));
    EXPECT_EQ(info->title(), QString("Information about certificate"));
    EXPECT_NE(findChildWith<Primitives::Label>(info, "Demo User RSA"), nullptr);
    settle();
    saveScreenshot("window_object_info_certificate");

    info->onButtonPressed(Area::Export);
    Primitives::Dialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<ExportCertDialog*>(dialog), nullptr);
    settle();
    saveScreenshot("window_object_info_export");
}

// Unfolding the additional parameters with nobody logged in asks for the
// User PIN; once it is entered the page shows the key state.
TEST_F(CertificatesWindowTest, UnfoldingAsksForTheUserPinThenShowsTheKeyState)
{
    selectToken("Flash Key");
    chooseMenuEntry(Primitives::BaseMenuChoose::Certificates);
    Page::Certificates* page = certificatesPage();
    ASSERT_NE(page, nullptr);
    page->onActionClicked(page->objectList()->items()[0]->objectId(), Primitives::CertMenuEntry::View);
    Page::ObjectInfo* info = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (info = window().findChild<Page::ObjectInfo*>()) != nullptr; }));

    info->onShowExtraInfo();
    auto* prompt = dynamic_cast<AskPinDialog*>(waitForDialog());
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(info->extraInfoShown());
    settle();
    saveScreenshot("window_object_info_pin_prompt");
    Primitives::PinEdit* field = prompt->pinPage()->pinField()->pinEdit();
    QTest::keyClicks(field, "12345678");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return info->extraInfoShown(); }));
    const auto values = info->findChildren<Primitives::CertOrKeyPairData*>();
    ASSERT_FALSE(values.isEmpty());
    EXPECT_TRUE(values.back()->isValueShown());
    EXPECT_TRUE(values.back()->text().startsWith("Extractable = ")) << values.back()->text().toStdString();
}

TEST_F(CertificatesWindowTest, AStorageOnlyTokenRefusesImportWithAMessage)
{
    selectToken("");  // the classic key has no label
    chooseMenuEntry(Primitives::BaseMenuChoose::Certificates);
    Page::Certificates* page = certificatesPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->showsList());
    page->onButtonPressed(Area::Import);
    Primitives::MessageBox* box = waitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(findChildWith<Primitives::Label>(box, "To import an object, use the Zorvana Control Rarura in Windows OS"),
              nullptr);
    settle();
    saveScreenshot("window_certificates_import_refused");
}

} // namespace
