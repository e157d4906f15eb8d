// The certificates page and the object information page through the real
// main window on the stand-in with the real backend: a demo token's objects
// listed in their groups, one viewed and exported, one imported and deleted
// again through the page's actions in control mode, and the refusal of an
// import on a storage-only token; the object information rows keep their
// wrapped values whole while the window is resized.
#include "backend/backend_interface.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/delete_object_dialog.h"
#include "frontend/app/export_cert_dialog.h"
#include "frontend/app/import_cert_dialog.h"
#include "frontend/app/pages/certificates.h"
#include "frontend/app/pages/object_info.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/cert_and_key_list.h"
#include "frontend/primitives/cert_or_key_pair_data.h"
#include "frontend/primitives/cert_or_key_pair_key.h"
#include "frontend/primitives/context_area.h"
#include "frontend/primitives/delete_object_page.h"
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/icon_button.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/normal_menu_choose.h"
#include "frontend/primitives/page_navigator.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/frontend/app/object_dialogs_test_support.h"
#include "tests/frontend/support/main_window_fixture.h"

#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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
    // The certificates page shown with its list in; null when none.
    Page::Certificates* loadedPage()
    {
        // Pages of earlier choices wait for their deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Page::Certificates* page = nullptr;
        for (auto* shown : window().findChildren<Page::Certificates*>())
            if (shown->isVisible()) page = shown;
        return page != nullptr && page->pendingLoads() == 0 ? page : nullptr;
    }

    // The certificates page of the current token, once its list is in.
    Page::Certificates* certificatesPage()
    {
        Page::Certificates* page = nullptr;
        const bool loaded = waitUntil([&] { return (page = loadedPage()) != nullptr; });
        EXPECT_TRUE(loaded);
        return loaded ? page : nullptr;
    }

    // Clicks the action in the context bar above the page once the bar
    // offers it enabled.
    void pressAction(Area::ItemType action)
    {
        Primitives::IconButton* button = nullptr;
        const bool offered = waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            auto* menu = dynamic_cast<Primitives::NormalMenuChoose*>(window().sideMenu());
            if (menu == nullptr || menu->navigator() == nullptr) return false;
            const auto& row = menu->navigator()->contextArea()->rowButtons();
            const auto found = row.find(action);
            button = found != row.end() ? found->second : nullptr;
            return button != nullptr && button->isEnabled() && button->isVisible() && !button->size().isEmpty();
        });
        ASSERT_TRUE(offered) << "no enabled context action " << action;
        click(button);
    }

    // The page's list entry showing this name; null when none.
    static Primitives::ObjectShortDesc* listed(Page::Certificates& page, const QString& name)
    {
        for (auto* item : page.objectList()->items())
            for (auto* label : item->findChildren<Primitives::Label*>())
                if (label->text() == name) return item;
        return nullptr;
    }

    // Closes the dialog's result page and waits until the window drops it.
    void closeResult(Primitives::Dialog& dialog)
    {
        QPointer<Primitives::Dialog> guard(&dialog);
        click(object_dialogs_test::buttonNamed(object_dialogs_test::waitForResultPage(dialog), "Close"));
        EXPECT_TRUE(waitUntil([&] { return window().hostedDialog() == nullptr && guard.isNull(); }));
    }
};

// The ids pkcs11-tool sees on the token with certificates under them.
std::set<std::string> certificateIds(const std::vector<interface_test::ToolObject>& objects)
{
    std::set<std::string> ids;
    for (const auto& object : objects)
        if (object.kind == "Certificate") ids.insert(object.id);
    return ids;
}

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

// In control mode the page's Import takes a PEM file, asks for the User PIN
// and writes the certificate, which the list then shows; selected there, the
// page's Delete removes it from the token and the list again.
TEST_F(CertificatesWindowTest, ImportsAPemCertificateAndDeletesItThroughThePageActions)
{
    const std::string name = "Window Import Check";
    const auto pem = home() / "window-import.pem";
    interface_test::shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -subj '/CN=" +
                          name + "' -keyout '" + (home() / "window-import.key").string() + "' -out '" + pem.string() +
                          "'");
    const auto before = certificateIds(interface_test::toolObjects("Flash Key", interface_test::kUserPin));

    Backend::enableGodMode("");
    emit window().godModeChanged();
    selectToken("Flash Key");
    chooseMenuEntry(Primitives::BaseMenuChoose::Certificates);
    Page::Certificates* page = certificatesPage();
    ASSERT_NE(page, nullptr);
    const auto shownBefore = page->objectList()->items().size();
    ASSERT_EQ(listed(*page, QString::fromStdString(name)), nullptr);

    pressAction(Area::Import);
    auto* importing = dynamic_cast<ImportCertDialog*>(waitForDialog());
    ASSERT_NE(importing, nullptr);
    object_dialogs_test::chooseFile(*importing, pem);
    click(importing->importButton());
    object_dialogs_test::enterPin(*importing, interface_test::kUserPin);
    EXPECT_EQ(object_dialogs_test::waitForResult(*importing).text, "Object was successfully imported");
    const auto imported = certificateIds(interface_test::toolObjects("Flash Key", interface_test::kUserPin));
    std::vector<std::string> added;
    std::ranges::set_difference(imported, before, std::back_inserter(added));
    EXPECT_EQ(added.size(), 1u) << "one new certificate on the token";
    closeResult(*importing);

    Primitives::ObjectShortDesc* item = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = loadedPage();
        return page != nullptr && (item = listed(*page, QString::fromStdString(name))) != nullptr;
    }));
    EXPECT_EQ(page->objectList()->items().size(), shownBefore + 1);
    click(item);
    ASSERT_EQ(page->selectedObject(), item->objectId());
    settle();
    saveScreenshot("window_certificates_imported");

    pressAction(Area::Delete);
    auto* deleting = dynamic_cast<DeleteObjectDialog*>(waitForDialog());
    ASSERT_NE(deleting, nullptr);
    Primitives::DeleteObjectPage* confirmation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return deleting->overlay() == nullptr &&
               (confirmation = dynamic_cast<Primitives::DeleteObjectPage*>(deleting->currentPage())) != nullptr;
    })) << "the User logged in by the import needs no PIN again";
    click(object_dialogs_test::buttonNamed(*confirmation, "Delete"));
    EXPECT_EQ(object_dialogs_test::waitForResult(*deleting).text, "Certificate successfully deleted");
    EXPECT_EQ(certificateIds(interface_test::toolObjects("Flash Key", interface_test::kUserPin)), before);
    closeResult(*deleting);

    EXPECT_TRUE(waitUntil([&] {
        page = loadedPage();
        return page != nullptr && page->objectList()->items().size() == shownBefore &&
               listed(*page, QString::fromStdString(name)) == nullptr;
    }));
    settle();
    saveScreenshot("window_certificates_deleted");
    Backend::logout(tokenWithLabel("Flash Key"));
    Backend::disableGodMode();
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
