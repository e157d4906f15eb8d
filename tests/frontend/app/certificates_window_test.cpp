// The certificates page and the object information page through the real
// main window on the stand-in with the real backend: a demo token's objects
// listed in their groups, one viewed and exported, and the refusal of an
// import on a storage-only token; the object information rows keep their
// wrapped values whole while the window is resized.
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/export_cert_dialog.h"
#include "frontend/app/pages/certificates.h"
#include "frontend/app/pages/object_info.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/cert_and_key_list.h"
#include "frontend/primitives/cert_or_key_pair_data.h"
#include "frontend/primitives/cert_or_key_pair_key.h"
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/message_box.h"
#include "tests/frontend/support/main_window_fixture.h"

#include <QEvent>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace MainWindowTest;
using Area = Primitives::ContextArea;

// The cell of the information table a label sits in; null for none.
QWidget* tableCellOf(QWidget* label)
{
    for (QWidget* up = label->parentWidget(); up != nullptr; up = up->parentWidget())
        if (qobject_cast<Primitives::CertOrKeyPairData*>(up) != nullptr || dynamic_cast<Primitives::CertOrKeyPairKey*>(up))
            return up;
    return nullptr;
}

// What is wrong with a wrapping label of the table as it stands: a label
// shorter than its text wrapped at its width, or one reaching out of its
// row's cell (the cell clips it). Empty when it shows whole.
QString clipping(const Primitives::Label& label)
{
    const int needed = label.heightForWidth(label.width());
    QWidget* cell = tableCellOf(const_cast<Primitives::Label*>(&label));
    const int bottom = cell != nullptr ? label.mapTo(cell, QPoint(0, needed)).y() : needed;
    if (label.height() >= needed && (cell == nullptr || bottom <= cell->height())) return {};
    return QString("\"%1\": needs %2 px at width %3, label %4 px, cell %5 px")
        .arg(label.text().left(40))
        .arg(needed)
        .arg(label.width())
        .arg(label.height())
        .arg(cell != nullptr ? cell->height() : -1);
}

// Notes every paint of a watched label that shows its text cut off, so a
// frame drawn before the layout caught up counts too.
class ClippedPaints : public QObject {
public:
    void watch(Primitives::Label* label) { label->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QString fault = clipping(*static_cast<Primitives::Label*>(watched));
            if (!fault.isEmpty()) seen << fault;
        }
        return false;
    }
};

// The wrapping labels of the page's information table.
QList<Primitives::Label*> tableLabels(QWidget* page)
{
    QList<Primitives::Label*> labels;
    for (auto* widget : page->findChildren<QWidget*>()) {
        if (dynamic_cast<Primitives::DescTable*>(widget) == nullptr) continue;
        for (auto* label : widget->findChildren<Primitives::Label*>())
            if (label->hasHeightForWidth() && label->isVisibleTo(page)) labels << label;
    }
    return labels;
}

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

// The subject of the demo certificate wraps into several lines; its row (and
// every other) must take the height of the wrapped text at whatever width the
// window gives the page, when the page opens and after each resize, in every
// frame painted and once the layout has settled.
TEST_F(CertificatesWindowTest, InformationRowsFollowTheWidthTheWindowGives)
{
    selectToken("Flash Key");
    chooseMenuEntry(Primitives::BaseMenuChoose::Certificates);
    Page::Certificates* page = certificatesPage();
    ASSERT_NE(page, nullptr);
    page->onActionClicked(page->objectList()->items()[0]->objectId(), Primitives::CertMenuEntry::View);
    Page::ObjectInfo* info = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (info = window().findChild<Page::ObjectInfo*>()) != nullptr; }));
    settle();
    const QList<Primitives::Label*> labels = tableLabels(info);
    Primitives::Label* subject = nullptr;
    for (auto* label : labels)
        if (label->text().contains("rsa.user@example.org")) subject = label;
    ASSERT_NE(subject, nullptr);
    ClippedPaints paints;
    for (auto* label : labels) paints.watch(label);

    const QSize smallest = window().minimumSize();
    const int lineHeight = subject->heightForWidth(100000);
    for (const int extra : {0, 600, 250, 0, 900}) {
        SCOPED_TRACE(extra);
        window().resize(smallest.width() + extra, smallest.height());
        settle();
        window().grab();  // a frame, as the user would see it now
        for (auto* label : labels) EXPECT_EQ(clipping(*label).toStdString(), "");
        // The subject wraps at the smallest width and fits fewer lines wider.
        if (extra == 0) {
            EXPECT_GT(subject->height(), lineHeight);
        }
        if (extra == 600) saveScreenshot("window_object_info_certificate_wide");
    }
    EXPECT_EQ(paints.seen.join('\n').toStdString(), "");
    window().resize(smallest);
    settle();
    saveScreenshot("window_object_info_certificate_resized");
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
