// The certificates page and the object information page on the real backend
// over the stand-in: the demo tokens' objects in their groups, viewing one,
// refreshing, the latest load winning, the placeholder of an empty token,
// names with markup shown as text, and pictures of each page.
#include "frontend/app/pages/certificates.h"
#include "frontend/app/pages/object_info.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/app/main_window.h"
#include "frontend/primitives/cert_and_key_list.h"
#include "frontend/primitives/cert_menu.h"
#include "frontend/primitives/cert_or_key_pair_data.h"
#include "frontend/primitives/cert_or_key_pair_key.h"
#include "frontend/primitives/copy_button_without_text.h"
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/icon_button.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/page_navigator.h"
#include "frontend/primitives/token_without_objects.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/app/object_pages_support.h"
#include "tests/frontend/support/demo_backend.h"
#include "tests/frontend/support/qt_test_env.h"
#include "tests/frontend/support/shown_texts.h"
#include "tests/frontend/support/ui_wait.h"
#include "tests/frontend/support/window_shows.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QFormLayout>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace interface_test;
using namespace object_pages_test;
using Area = Primitives::ContextArea;
using Page::Certificates;
using Page::ObjectInfo;

// Registering the environment hands writeTokens(3) to the demo backend setup, so the crowded key
// holds three generated certificates.
[[maybe_unused]] testing::Environment* const environment = FrontendTest::addDemoBackend([] { writeTokens(3); });

// A summary as shown: its label texts top to bottom.
QStringList linesOf(const Primitives::ObjectShortDesc* item)
{
    // Labels whose window is a CertMenu belong to the item's popup menu, not to the summary. They
    // are skipped so only the visible lines remain.
    QStringList lines;
    for (const auto* label : item->findChildren<Primitives::Label*>()) {
        if (qobject_cast<Primitives::CertMenu*>(label->window()) == nullptr) {
            lines << label->text();
        }
    }
    return lines;
}

std::vector<QStringList> shownItems(const Certificates& page)
{
    std::vector<QStringList> items;
    // Gives one entry per list item, in the order items() returns them.
    for (const auto* item : page.objectList()->items()) {
        items.push_back(linesOf(item));
    }
    return items;
}

// The certificates page as the window shows it: in a navigator, on white.
struct HostedPage {
    // page is declared before navigator, so it is built first and the navigator is constructed
    // with a valid pointer.
    explicit HostedPage(std::uint64_t serial)
        : page(new Certificates(tokenWithSerial(serial)))
        , navigator(page)
    {
        // A white, auto-filled background makes the saved pictures match the window rather than
        // the default palette.
        QPalette palette = navigator.palette();
        palette.setColor(QPalette::Window, Qt::white);
        navigator.setPalette(palette);
        navigator.setAutoFillBackground(true);
        navigator.resize(720, 560);
        navigator.show();
        // This connection lets View requests push an ObjectInfo page onto this navigator, which is
        // how the object info tests reach a page count of 2.
        QObject::connect(page, &Primitives::PageNavigator::Page::openNewPageRequested, &navigator,
                         &Primitives::PageNavigator::pushPage);
        // The first load is awaited here, so every test starts from a settled list. A timeout is
        // recorded as a failure without aborting the test.
        EXPECT_TRUE(waitForLoads(*page));
    }

    Certificates* page;
    Primitives::PageNavigator navigator;
};

// Log texts the pages write while alive.
class LogRecorder {
public:
    LogRecorder()
    {
        // The previous sink is kept and restored in the destructor, so nested recorders must end
        // in reverse order of creation. The mutex is there because the sink may be called from
        // whatever thread logs.
        previous = Backend::setLogSink([this](std::string_view message, const std::source_location&) {
            std::lock_guard lock(mutex);
            texts.emplace_back(message);
        });
    }
    ~LogRecorder() { Backend::setLogSink(previous); }

    bool contains(const std::string& text)
    {
        std::lock_guard lock(mutex);
        // This is an exact match on a whole message, not a substring search.
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

private:
    std::mutex mutex;
    std::vector<std::string> texts;
    Backend::LogSink previous;
};

TEST(CertificatesPage, ListsTheFlashKeysObjectsInTheirGroups)
{
    HostedPage hosted(kFlashKey);
    Certificates& page = *hosted.page;
    ASSERT_TRUE(page.showsList());
    EXPECT_EQ(page.title(), QString("Certificates"));
    const auto items = shownItems(page);
    // The flash key has two certificates: the first in the "with keys" group, the second in the
    // plain group.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].mid(0, 2), (QStringList{"Demo User RSA", "Zorvana Demo CA"}));
    // The third line must be the expiry line, and the size check confirms there is no fourth line
    // for a key period.
    EXPECT_TRUE(items[0].value(2).startsWith("Certificate expires: ")) << items[0].join(" | ").toStdString();
    EXPECT_EQ(items[0].size(), 3) << "no key line without a private key usage period";
    EXPECT_EQ(items[1].mid(0, 2), (QStringList{"Zorvana Demo CA", "Zorvana Demo CA"}));
    const QStringList headers = [&] {
        QStringList texts;
        for (const auto* label : page.objectList()->findChildren<Primitives::Label*>())
            if (label->text().endsWith(": ") && label->window() == page.window()) texts << label->text();
        return texts;
    }();
    EXPECT_EQ(headers, (QStringList{"Certificates with keys: ", "Certificates: "}));

    // Outside control mode: nothing selected, no Delete or Import.
    EXPECT_EQ(page.buttons(), (std::list<Area::Button>{
                                  {Area::View, false}, {Area::Export, false}, {Area::Divider, true}, {Area::Refresh, true}}));
    // Selecting the second item enables View, while Export stays as the token allows.
    QTest::mouseClick(page.objectList()->items()[1], Qt::LeftButton);
    EXPECT_TRUE(page.selectedObject().has_value());
    EXPECT_EQ(page.buttons().front(), (Area::Button{Area::View, true}));
    FrontendTest::saveSettled(hosted.navigator, "certificates_flash_key");
}

TEST(CertificatesPage, KeyPairsAndControlModeMenus)
{
    Backend::enableGodMode("");
    HostedPage hosted(kTouchKey);
    Certificates& page = *hosted.page;
    const auto items = shownItems(page);
    ASSERT_EQ(items.size(), 1u);
    // A key pair's summary is a single line that starts with its kind instead of a certificate
    // name.
    EXPECT_TRUE(items[0].front().startsWith("Key pair ")) << items[0].front().toStdString();
    EXPECT_EQ(items[0].size(), 1) << "a key pair has no subtitle or validity lines";

    // With control mode on, a selected key pair gains Delete, and Import shows as well, but Export
    // stays disabled.
    QTest::mouseClick(page.objectList()->items()[0], Qt::LeftButton);
    EXPECT_EQ(page.buttons(), (std::list<Area::Button>{{Area::View, true},
                                                      {Area::Export, false},
                                                      {Area::Delete, true},
                                                      {Area::Divider, true},
                                                      {Area::Import, true},
                                                      {Area::Refresh, true}}))
        << "a key pair is not exportable";
    // The item's menu lists its actions in order: View, then Delete, with no Export entry.
    const auto entries = page.objectList()->items()[0]->menu()->findChildren<Primitives::CertMenuEntry*>();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->type(), Primitives::CertMenuEntry::View);
    EXPECT_EQ(entries[1]->type(), Primitives::CertMenuEntry::Delete);
    FrontendTest::saveSettled(hosted.navigator, "certificates_touch_key_control_mode");
    Backend::disableGodMode();
}

TEST(CertificatesPage, TokenWithoutObjectsShowsThePlaceholder)
{
    HostedPage hosted(kClassicKey);
    Certificates& page = *hosted.page;
    EXPECT_FALSE(page.showsList());
    // buttons() reflects the current mode on each call: the placeholder page offers nothing, and
    // only Import once control mode is on.
    EXPECT_TRUE(page.buttons().empty());
    Backend::enableGodMode("");
    EXPECT_EQ(page.buttons(), (std::list<Area::Button>{{Area::Import, true}}));
    Backend::disableGodMode();

    // Its own refresh reloads; it is disabled while loading.
    page.placeholder()->refreshButton()->click();
    // Pressing the placeholder's own refresh disables it right away, before the load runs, and it
    // is enabled again once the load ends.
    EXPECT_FALSE(page.placeholder()->refreshButton()->isEnabled());
    EXPECT_TRUE(waitForLoads(page));
    EXPECT_TRUE(page.placeholder()->refreshButton()->isEnabled());
    EXPECT_FALSE(page.showsList());
    FrontendTest::saveSettled(hosted.navigator, "certificates_without_objects");
}

TEST(CertificatesPage, BuildingAndLoadingItOpensNoWindow)
{
    // WindowShows records any window that appears. Pages built without a navigator and never shown
    // must leave the list empty after both loads.
    zv_support::WindowShows shows;
    for (const auto serial : {kClassicKey, kFlashKey}) {
        Certificates page(tokenWithSerial(serial));
        EXPECT_TRUE(waitForLoads(page));
    }
    EXPECT_EQ(shows.shown.join(", ").toStdString(), "");
}

TEST(CertificatesPage, RefreshRebuildsWithNewIdsAndClearsTheSelection)
{
    HostedPage hosted(kFlashKey);
    Certificates& page = *hosted.page;
    QTest::mouseClick(page.objectList()->items()[0], Qt::LeftButton);
    ASSERT_TRUE(page.selectedObject().has_value());
    const auto before = shownItems(page);

    // Refresh takes effect at once: the button turns off and the list reports loading before any
    // result arrives.
    page.onButtonPressed(Area::Refresh);
    EXPECT_EQ(page.buttons().back(), (Area::Button{Area::Refresh, false})) << "refresh is off while it runs";
    EXPECT_TRUE(page.objectList()->isLoading());
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_FALSE(page.objectList()->isLoading());
    EXPECT_EQ(page.buttons().back(), (Area::Button{Area::Refresh, true}));
    EXPECT_FALSE(page.selectedObject().has_value());
    EXPECT_EQ(shownItems(page), before);
    // The ids from a listing taken after the refresh must equal the items' ids. This shows the
    // items were rebuilt from the latest listing, not kept from before.
    const auto ids = Backend::getObjectList(tokenWithSerial(kFlashKey));
    std::set<Backend::Types::oid_t> shownIds;
    for (const auto* item : page.objectList()->items()) shownIds.insert(item->objectId());
    EXPECT_EQ(shownIds, std::set<Backend::Types::oid_t>(ids.begin(), ids.end()))
        << "the items carry the ids of the new listing";
}

// A reader that holds its first call until released and lists nothing then;
// later calls read the token.
struct GatedReader {
    // All four fields are guarded by mutex. calls counts every reader call, and open tells the
    // held call it may return.
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int calls = 0;

    Certificates::ObjectListReader reader()
    {
        // The bool argument is ignored. The first call to lock the mutex blocks and then yields an
        // empty list, and every later call reads the token's real list.
        return [this](Backend::Types::tid_t tid, bool) {
            std::unique_lock lock(mutex);
            if (++calls == 1) {
                // The predicate makes the wait survive spurious wakeups and a release that comes
                // before the wait begins.
                released.wait(lock, [this] { return open; });
                return Certificates::ObjectIds{};
            }
            return Backend::getObjectList(tid);
        };
    }

    // Whether the first call is being held.
    bool holding()
    {
        std::lock_guard lock(mutex);
        // True only while some call has entered the reader and release has not yet been called.
        return calls >= 1 && !open;
    }

    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

TEST(CertificatesPage, TheLatestLoadWinsOverAnOlderSlowOne)
{
    HostedPage hosted(kFlashKey);
    Certificates& page = *hosted.page;
    GatedReader gate;
    page.setObjectListReader(gate.reader());
    // Each buttonsUpdated emission counts as one rebuild of the page.
    QSignalSpy rebuilt(&page, &Primitives::PageNavigator::Page::buttonsUpdated);

    // Two loads start together. The reader holds one of them while the other reads the token, and
    // only the newer reload's result may reach the page.
    page.reload();  // held: would show an empty token
    page.reload();  // the latest: the two objects
    // Waiting until a call is held makes sure the release applies to a load already under way.
    ASSERT_TRUE(FrontendTest::waitUntil([&] { return gate.holding(); }));
    gate.release();
    ASSERT_TRUE(waitForLoads(page));
    EXPECT_TRUE(page.showsList()) << "the older, empty result never shows";
    EXPECT_EQ(shownItems(page).size(), 2u);
    // Exactly one emission shows the held result was dropped rather than applied and then
    // replaced.
    EXPECT_EQ(rebuilt.count(), 1) << "one rebuild only: the older result is dropped";
    EXPECT_EQ(gate.calls, 2);
}

TEST(CertificatesPage, APageGoneBeforeItsLoadEndsIgnoresTheResult)
{
    // The gate is declared outside the page's scope, so it outlives the page and its held reader
    // call can still finish.
    GatedReader gate;
    {
        auto page = std::make_unique<Certificates>(tokenWithSerial(kFlashKey));
        ASSERT_TRUE(waitForLoads(*page));
        page->setObjectListReader(gate.reader());
        page->reload();
        ASSERT_TRUE(FrontendTest::waitUntil([&] { return gate.holding(); })) << "the load is under way";
    }
    gate.release();
    // Waiting for the pool lets the released call return. Processing events then delivers any
    // queued result, which must find no page.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // A count of 1 means the destroyed page started no further read.
    EXPECT_EQ(gate.calls, 1) << "the load ended after its page was gone, and nothing else read";
}

TEST(CertificatesPage, NamesWithMarkupAndCertificatesWithoutCommonNameAreShown)
{
    Backend::enableGodMode("");
    HostedPage hosted(kMarkupKey);
    Certificates& page = *hosted.page;
    const auto items = shownItems(page);
    ASSERT_EQ(items.size(), 2u);
    // The tags appear as literal text in the first line.
    EXPECT_EQ(items[0].front(), QString("<b>Bold</b><br>CA"));
    EXPECT_EQ(items[1].front(), QString("Nameless Org")) << "no common name: the first subject attribute";
    // The name label is the item's first direct child label. It is compared with a one-line label
    // in the same font, so equal heights show the <br> was not rendered as a line break.
    auto* nameLabel = page.objectList()->items()[0]->findChildren<Primitives::Label*>(QString(), Qt::FindDirectChildrenOnly).front();
    Primitives::Label oneLine("x");
    oneLine.setFont(nameLabel->font());
    EXPECT_EQ(nameLabel->sizeHint().height(), oneLine.sizeHint().height()) << "the break tag does not break";

    // The nameless certificate offers Delete like any other.
    const auto entries = page.objectList()->items()[1]->menu()->findChildren<Primitives::CertMenuEntry*>();
    // In control mode the nameless certificate's menu has three entries, with Delete second, the
    // same as any certificate.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1]->type(), Primitives::CertMenuEntry::Delete);
    FrontendTest::saveSettled(hosted.navigator, "certificates_markup_names");
    Backend::disableGodMode();
}

TEST(CertificatesPage, ImportAndDeleteAreRefusedWhereTheTokenSaysSo)
{
    Backend::enableGodMode("");
    LogRecorder log;
    {
        HostedPage hosted(kClassicKey);
        // Import on the classic key is refused, and the refusal appears only as a log message.
        hosted.page->onButtonPressed(Area::Import);
        EXPECT_TRUE(log.contains("To import an object, use the Zorvana Control Rarura in Windows OS"));
    }
    {
        HostedPage hosted(kNfcCard);  // its User PIN must be changed
        Certificates& page = *hosted.page;
        ASSERT_FALSE(page.objectList()->items().empty());
        QTest::mouseClick(page.objectList()->items()[0], Qt::LeftButton);
        // On this card, Delete is refused until the User PIN is changed, but viewing is not
        // blocked.
        page.onButtonPressed(Area::Delete);
        EXPECT_TRUE(log.contains("To continue, the User's PIN must be changed"));
        QSignalSpy opened(&page, &Primitives::PageNavigator::Page::openNewPageRequested);
        page.onButtonPressed(Area::View);
        EXPECT_EQ(opened.count(), 1) << "viewing still works";
    }
    {
        HostedPage hosted(kFlashKey);
        // With no selection, deleteObject logs the generic try-again message rather than acting.
        hosted.page->deleteObject();  // nothing selected
        EXPECT_TRUE(log.contains("Try again or contact\nTechnical support"));
    }
    Backend::disableGodMode();
}

// The rows of an object information page: label and value texts.
std::vector<std::pair<QString, QString>> rowsOf(ObjectInfo& page)
{
    // Flushing deferred deletes removes tables replaced by deleteLater, for example after
    // onShowExtraInfo, so a stale table is not read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<std::pair<QString, QString>> rows;
    Primitives::DescTable* table = nullptr;
    // If there are several direct DescTable children, the last one found is used.
    for (QWidget* child : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* found = dynamic_cast<Primitives::DescTable*>(child)) table = found;
    EXPECT_NE(table, nullptr);
    if (table == nullptr) return rows;
    auto* form = static_cast<QFormLayout*>(table->layout());
    for (int index = 0; index < form->rowCount(); ++index) {
        // Each row must pair a CertOrKeyPairKey label, whose inner Label holds the text, with a
        // CertOrKeyPairData value. Reading stops at the first row of any other kind.
        auto* name = dynamic_cast<Primitives::CertOrKeyPairKey*>(form->itemAt(index, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<Primitives::CertOrKeyPairData*>(form->itemAt(index, QFormLayout::FieldRole)->widget());
        EXPECT_TRUE(name != nullptr && value != nullptr);
        if (name == nullptr || value == nullptr) break;
        rows.emplace_back(name->findChild<Primitives::Label*>()->text(), value->text());
    }
    return rows;
}

// The copy button of a value cell, if it has one.
QAbstractButton* copyButtonOf(Primitives::CertOrKeyPairData* value)
{
    // Returns the first CopyButtonWithoutText among the cell's descendants, or null for a cell
    // without one.
    for (auto* button : value->findChildren<QAbstractButton*>())
        if (dynamic_cast<Primitives::CopyButtonWithoutText*>(button) != nullptr) return button;
    return nullptr;
}

TEST(ObjectInfoPage, ViewingACertificateShowsItsFieldsAndCopiesThePublicKey)
{
    HostedPage hosted(kFlashKey);
    Certificates& page = *hosted.page;
    QTest::mouseClick(page.objectList()->items()[0], Qt::LeftButton);
    // With an item selected, View pushes an ObjectInfo page through the connection made in
    // HostedPage.
    page.onButtonPressed(Area::View);
    ASSERT_EQ(hosted.navigator.pageCount(), 2);
    auto* info = qobject_cast<ObjectInfo*>(hosted.navigator.currentPage());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->title(), QString("Information about certificate"));
    EXPECT_EQ(info->buttons(), (std::list<Area::Button>{{Area::Export, true}}));

    const auto rows = rowsOf(*info);
    ASSERT_GT(rows.size(), 5u);
    EXPECT_EQ(rows.front(), std::make_pair(QString("Common name"), QString("Demo User RSA")));
    EXPECT_EQ(rows.back().first, QString("Additional certificate parameters"));
    int copyButtons = 0;
    // Every copy button is clicked, and each must put exactly its cell's text on the clipboard.
    for (auto* value : info->findChildren<Primitives::CertOrKeyPairData*>()) {
        if (auto* copy = copyButtonOf(value)) {
            ++copyButtons;
            copy->click();
            EXPECT_EQ(QApplication::clipboard()->text(), value->text());
        }
    }
    EXPECT_EQ(copyButtons, 1) << "only the public key row copies";
    FrontendTest::saveSettled(hosted.navigator, "object_info_certificate");
}

TEST(ObjectInfoPage, UnfoldingWithTheUserLoggedInShowsTheKeyState)
{
    const auto tid = tokenWithSerial(kTouchKey);
    // The user is logged in before the page is built, so the key's private state can be read when
    // unfolding.
    Backend::login(tid, Backend::UserType::User, kUserPin);
    const auto ids = Backend::getObjectList(tid);
    ASSERT_EQ(ids.size(), 1u);
    ObjectInfo info(tid, ids[0]);
    EXPECT_EQ(info.title(), QString("Information about key pair"));
    EXPECT_TRUE(info.buttons().empty());
    // Before unfolding, the last row shows its label with an empty value.
    EXPECT_EQ(rowsOf(info).back(), std::make_pair(QString("Additional key parameters"), QString()));

    info.onShowExtraInfo();
    EXPECT_TRUE(info.extraInfoShown());
    const auto rows = rowsOf(info);
    EXPECT_EQ(rows.back().first, QString("Additional key parameters"));
    // After unfolding, the value either lists key flags or states that the token has no private
    // key.
    EXPECT_TRUE(rows.back().second.startsWith("Extractable = ") || rows.back().second == "There is no private key on token")
        << rows.back().second.toStdString();
    Backend::logout(tid);

    // After logout, a second page is hosted like HostedPage does, only for the picture.
    Primitives::PageNavigator navigator(new ObjectInfo(tid, ids[0]));
    QPalette palette = navigator.palette();
    palette.setColor(QPalette::Window, Qt::white);
    navigator.setPalette(palette);
    navigator.setAutoFillBackground(true);
    navigator.resize(720, 560);
    navigator.show();
    FrontendTest::saveSettled(navigator, "object_info_key_pair");
}

TEST(ObjectInfoPage, DatesReadAsTheTableSays)
{
    std::tm date{};
    date.tm_mday = 5;
    // std::tm counts months from zero and years from 1900, so month 2 and year 124 mean March
    // 2024. Seconds stay 0, giving ":00".
    date.tm_mon = 2;
    date.tm_year = 124;
    date.tm_hour = 13;
    date.tm_min = 45;
    EXPECT_EQ(ObjectInfo::formatDate(date), QString("05 march 2024 y. 13:45:00"));
    EXPECT_EQ(ObjectInfo::formatDate(std::nullopt), QString());
    date.tm_mon = 12;
    // Month index 12 lies past December, and formatDate throws out_of_range for it.
    EXPECT_THROW(ObjectInfo::formatDate(date), std::out_of_range);
}

// Each page in Russian as the content area shows it: every text translated
// and whole, and a picture saved.
TEST(ObjectInfoPage, RussianPagesLookFinished)
{
    TestEnv::useRussianCatalogue();
    // Each page is pictured, then checked that every text is translated and fits its widget.
    const auto looksFinished = [](QWidget& page, const char* name) {
        FrontendTest::saveSettled(page, name);
        EXPECT_TRUE(FrontendTest::textsTranslated(page)) << name;
        EXPECT_TRUE(FrontendTest::textsFit(page)) << name;
    };
    {
        HostedPage hosted(kFlashKey);
        looksFinished(hosted.navigator, "certificates_flash_key_ru");
        // onActionClicked with View opens the first object's page directly, without selecting it
        // first.
        hosted.page->onActionClicked(hosted.page->objectList()->items()[0]->objectId(), Primitives::CertMenuEntry::View);
        ASSERT_EQ(hosted.navigator.pageCount(), 2);
        looksFinished(hosted.navigator, "object_info_certificate_ru");
    }
    {
        HostedPage hosted(kClassicKey);
        looksFinished(hosted.navigator, "certificates_without_objects_ru");
    }
    // Switching back to message ids keeps the Russian catalogue out of later tests.
    TestEnv::useMessageIds();
}

} // namespace
