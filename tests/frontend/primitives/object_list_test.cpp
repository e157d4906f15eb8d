// The object list of the certificates page with its summaries and action
// menus, the placeholder of a token without objects, and the value cell of
// the object information table.
#include "frontend/primitives/cert_and_key_list.h"
#include "frontend/primitives/cert_menu.h"
#include "frontend/primitives/cert_menu_entry.h"
#include "frontend/primitives/cert_or_key_pair_data.h"
#include "frontend/primitives/circular_waiting.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/icon_button.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/object_short_desc.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/token_without_objects.h"
#include "tests/frontend/primitives/shell_test_support.h"
#include "tests/frontend/support/ui_wait.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Primitives::CertAndKeyList;
using Primitives::CertMenuEntry;
using Primitives::ObjectShortDesc;

// Builds a summary with only a name and a type set; callers pass it to a list or a layout and
// never delete it themselves.
ObjectShortDesc* summary(std::uint64_t id, const QString& name, int type = 0)
{
    ObjectShortDesc::Description description;
    description.name = name;
    description.type = type;
    return new ObjectShortDesc(id, description);
}

// A widget's own labels in layout order, leaving out those of action menus.
QList<Primitives::Label*> labelsOf(const QWidget* widget)
{
    QList<Primitives::Label*> labels;
    // Labels whose top-level window is a CertMenu belong to an action menu's entries and are
    // skipped, so text checks see only the summary and header lines.
    for (auto* label : widget->findChildren<Primitives::Label*>()) {
        if (qobject_cast<Primitives::CertMenu*>(label->window()) == nullptr) {
            labels << label;
        }
    }
    return labels;
}

// Texts of labelsOf in the same order, so a whole page can be compared against one expected list.
QStringList textsOf(const QWidget* widget)
{
    QStringList texts;
    for (const auto* label : labelsOf(widget)) {
        texts << label->text();
    }
    return texts;
}

class ObjectListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // QSignalSpy and QVariant::value need these argument types registered to record and read
        // the spied signals' arguments.
        qRegisterMetaType<std::uint64_t>("std::uint64_t");
        qRegisterMetaType<Primitives::CertMenuEntry::EntryType>("Primitives::CertMenuEntry::EntryType");
        qRegisterMetaType<ObjectShortDesc::ObjectType>("Primitives::ObjectShortDesc::ObjectType");
    }
};

TEST_F(ObjectListTest, GroupsShowHeadersWithCountsAndLeaveEmptyGroupsOut)
{
    // All three groups start empty, so not even a header label may exist.
    CertAndKeyList list({}, {}, {});
    EXPECT_TRUE(textsOf(&list).isEmpty()) << "no header for empty groups";

    // The middle group is empty, so the expected texts have no header for it; each shown group
    // gives a header, its count and then its names, and items() counts summaries over all groups,
    // 2 + 0 + 1 = 3.
    list.setObjects({summary(1, "A"), summary(2, "B")}, {}, {summary(3, "K", 2)});
    // Pending deletions are run so that labels of the replaced rows are not counted by textsOf.
    ShellTest::flushDeletions();
    const QStringList texts = textsOf(&list);
    EXPECT_EQ(texts, (QStringList{"Certificates with keys: ", "2", "A", "B", "Keys: ", "1", "K"}));
    EXPECT_EQ(list.items().size(), 3u);

    // Replacing everything drops the certificate group entirely instead of leaving it with a count
    // of 0.
    list.setObjects({}, {}, {summary(4, "only key", 2)});
    ShellTest::flushDeletions();
    EXPECT_EQ(textsOf(&list), (QStringList{"Keys: ", "1", "only key"}));
}

TEST_F(ObjectListTest, OneSummaryOfTheWholeListIsSelected)
{
    auto* first = summary(1, "first");
    auto* second = summary(2, "second", 1);
    // The two summaries sit in different groups, so selection must be exclusive across groups.
    CertAndKeyList list({first}, {second}, {});
    // The list is sized and shown so the simulated clicks land on visible widgets.
    list.resize(600, 400);
    list.show();
    QSignalSpy chosen(&list, &CertAndKeyList::objectChoosen);

    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    // The first signal argument is the summary's id.
    EXPECT_EQ(chosen.at(0).at(0).value<std::uint64_t>(), 1u);
    // A second press on the already checked summary must neither uncheck it nor emit again.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 1) << "a press on the selected summary reports nothing";
    EXPECT_TRUE(first->isChecked());

    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 2);
    // The second signal argument carries the type 1 given to the second summary.
    EXPECT_EQ(chosen.at(1).at(1).value<int>(), 1);
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked()) << "summaries of different groups are exclusive too";
}

TEST_F(ObjectListTest, ValidityLinesByStatus)
{
    // Each case puts a validity with a status and a date into either the certificate or the key
    // slot; status 7 is expected to leave only the bare date.
    const struct {
        int status;
        bool certificate;
        QString text;
    } cases[] = {
        {0, true, "Certificate expires: 01.02.2030"},       {1, true, "Certificate expired: 01.02.2030"},
        {2, true, "Certificate becomes valid: 01.02.2030"}, {7, true, "01.02.2030"},
        {0, false, "Key expires: 01.02.2030"},              {1, false, "Key expired: 01.02.2030"},
        {2, false, "Key becomes valid: 01.02.2030"},
    };
    for (const auto& c : cases) {
        ObjectShortDesc::Description description;
        description.name = "name";
        (c.certificate ? description.certificate : description.key) = ObjectShortDesc::Validity{c.status, "01.02.2030"};
        ObjectShortDesc item(1, description);
        const auto labels = labelsOf(&item);
        // With no subtitle the summary has just the name and the validity line, so the validity
        // text is at index 1.
        ASSERT_EQ(labels.size(), 2) << "no subtitle line for an empty subtitle";
        EXPECT_EQ(labels.at(1)->text(), c.text);
    }
}

TEST_F(ObjectListTest, NamesWithMarkupStayText)
{
    ObjectShortDesc::Description description;
    description.name = "<b>Evil</b><br>name";
    description.subtitle = "Issuer<br/>CA";
    ObjectShortDesc item(1, description);
    // The summary is made wide so the subtitle never wraps; any extra height could then only come
    // from the break tag.
    item.resize(600, item.sizeHint().height());
    const auto labels = labelsOf(&item);
    ASSERT_EQ(labels.size(), 2);
    // The name's text equals the raw string, tags included.
    EXPECT_EQ(labels.at(0)->text(), description.name);
    // The subtitle's height is compared with a one-line label in the same font; equal heights mean
    // the break tag was not rendered as a line break.
    const int oneLine = labels.at(1)->sizeHint().height();
    Primitives::Label plain("x");
    plain.setFont(labels.at(1)->font());
    EXPECT_EQ(oneLine, plain.sizeHint().height()) << "a break tag in outside text does not break";
}

TEST_F(ObjectListTest, MenuActionsAndDoubleClick)
{
    auto* item = summary(42, "cert");
    QWidget parent;
    // The summary lives in a shown parent so its menu can be opened, grabbed and closed like in
    // the page.
    auto* layout = new QVBoxLayout(&parent);
    layout->addWidget(item);
    parent.resize(500, 200);
    parent.show();
    QSignalSpy actions(item, &ObjectShortDesc::actionRequested);

    Primitives::CertMenu* firstMenu = item->menu();
    ASSERT_NE(firstMenu, nullptr) << "a summary starts with Export and View";
    // The QPointer turns null once the menu object is destroyed, which shows setActions deletes
    // the old menu before returning.
    QPointer<Primitives::CertMenu> old(firstMenu);
    item->setActions({CertMenuEntry::View, CertMenuEntry::Delete, CertMenuEntry::Export});
    EXPECT_TRUE(old.isNull()) << "the first menu is deleted";
    // The new menu's size is fixed in scaled units for its three entries.
    EXPECT_EQ(item->menu()->size(), QSize(HelmParams::scaled(182), HelmParams::scaled(104)));

    const auto entries = item->menu()->findChildren<CertMenuEntry*>();
    ASSERT_EQ(entries.size(), 3);
    // Entries are found in the order given to setActions, so index 1 is Delete.
    EXPECT_EQ(entries.at(1)->type(), CertMenuEntry::Delete);
    item->menu()->appear();
    EXPECT_TRUE(item->menu()->isOpen());
    FrontendTest::saveSettled(*item->menu(), "cert_menu");
    {
        // The outline shows on all sides (not cut off at the right or bottom).
        const QImage picture = item->menu()->grab().toImage();
        // Colour 0 of the palette is taken as the background; the middle pixel of the left, right
        // and bottom edges must differ from it, right and bottom being the last pixel indices,
        // width - 1 and height - 1.
        const QColor white = HelmParams::instance().color(0);
        const int right = picture.width() - 1;
        const int bottom = picture.height() - 1;
        EXPECT_NE(picture.pixelColor(0, bottom / 2).rgb(), white.rgb()) << "left";
        EXPECT_NE(picture.pixelColor(right, bottom / 2).rgb(), white.rgb()) << "right";
        EXPECT_NE(picture.pixelColor(right / 2, bottom).rgb(), white.rgb()) << "bottom";
    }
    // Clicking the Delete entry emits actionRequested with the summary's id 42 and Delete.
    entries.at(1)->click();
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions.at(0).at(0).value<std::uint64_t>(), 42u);
    EXPECT_EQ(actions.at(0).at(1).value<CertMenuEntry::EntryType>(), CertMenuEntry::Delete);
    // isOpen turns false at once, while the widget only ends hidden once settle sees it so.
    EXPECT_FALSE(item->menu()->isOpen()) << "an entry click closes the menu";
    EXPECT_TRUE(ShellTest::settle([&] { return item->menu()->isHidden(); }));

    // A double click on the summary itself asks for View.
    QTest::mouseDClick(item, Qt::LeftButton);
    ASSERT_EQ(actions.count(), 2);
    EXPECT_EQ(actions.at(1).at(1).value<CertMenuEntry::EntryType>(), CertMenuEntry::View);
}

TEST_F(ObjectListTest, ContextMenuSelectsFirst)
{
    auto* item = summary(5, "cert");
    CertAndKeyList list({item}, {}, {});
    list.resize(500, 300);
    list.show();
    QSignalSpy chosen(&list, &CertAndKeyList::objectChoosen);
    // A mouse context menu event at local point (5, 5), with its matching global point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), item->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(item, &event);
    // One context menu event both selects the unselected summary, emitting once, and opens its
    // menu.
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(item->menu()->isOpen());
    // The menu is closed first so the second event starts from a selected summary with a closed
    // menu.
    item->menu()->disappear();
    QApplication::sendEvent(item, &event);
    EXPECT_EQ(chosen.count(), 1) << "the selected summary only opens its menu";
}

TEST_F(ObjectListTest, LoadingSwapsContentAndSpinner)
{
    CertAndKeyList list({summary(1, "A")}, {}, {});
    list.resize(500, 300);
    list.show();
    // While loading, the list reports so and its spinner turns.
    list.showLoading();
    EXPECT_TRUE(list.isLoading());
    EXPECT_TRUE(list.findChild<Primitives::CircularWaiting*>()->isSpinning());
    list.hideLoading();
    EXPECT_FALSE(list.isLoading());
    // After hideLoading the same header, count and name come back.
    EXPECT_EQ(textsOf(&list), (QStringList{"Certificates with keys: ", "1", "A"}));
}

TEST_F(ObjectListTest, PlaceholderRefreshIsSilentWhileLoading)
{
    Primitives::TokenWithoutObjects placeholder;
    placeholder.resize(700, 500);
    placeholder.show();
    // Only the first two labels are checked: the heading and the two-line hint.
    EXPECT_EQ(textsOf(&placeholder).mid(0, 2),
              (QStringList{"No keys or certificates on Zorvana",
                           "Certificates and keys will be shown here\nas they recorded to device memory"}));
    QSignalSpy update(&placeholder, &Primitives::TokenWithoutObjects::updateRequested);
    // A click on the refresh button emits updateRequested once.
    QTest::mouseClick(placeholder.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(update.count(), 1);

    placeholder.showLoading();
    // Loading disables the refresh button, so the following click is ignored.
    EXPECT_FALSE(placeholder.refreshButton()->isEnabled());
    QTest::mouseClick(placeholder.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(update.count(), 1) << "no refresh while loading";
    // hideLoading is called twice to show that a repeated call leaves the button enabled and
    // visible and the spinner stopped.
    placeholder.hideLoading();
    placeholder.hideLoading();
    EXPECT_TRUE(placeholder.refreshButton()->isEnabled());
    EXPECT_FALSE(placeholder.findChild<Primitives::CircularWaiting*>()->isSpinning());
    EXPECT_TRUE(placeholder.refreshButton()->isVisible());
}

TEST_F(ObjectListTest, FoldedValueStaysHiddenUntilSetText)
{
    // An empty, folded value without a copy button.
    Primitives::CertOrKeyPairData folded(QString(), false, true);
    QSignalSpy spoiler(&folded, &Primitives::CertOrKeyPairData::spoilerRequested);
    // The Show text button only emits spoilerRequested; the value stays hidden until setText
    // supplies it.
    folded.findChild<Primitives::TextButton*>()->click();
    EXPECT_EQ(spoiler.count(), 1);
    EXPECT_FALSE(folded.isValueShown()) << "Show alone changes nothing";
    // Any setText call reveals the value, even with an empty string.
    folded.setText(QString());
    EXPECT_TRUE(folded.isValueShown()) << "even an empty text is shown";

    // Rows with and without the copy button leave their values the same room.
    QWidget table;
    auto* layout = new QVBoxLayout(&table);
    // The second argument adds a copy button to the row.
    auto* plain = new Primitives::CertOrKeyPairData("value", false, false);
    auto* copyable = new Primitives::CertOrKeyPairData("value", true, false);
    layout->addWidget(plain);
    layout->addWidget(copyable);
    table.resize(500, 200);
    table.show();
    QSignalSpy copy(copyable, &Primitives::CertOrKeyPairData::copyRequested);
    auto* button = copyable->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(copy.count(), 1);
    // Both value labels get the same width, so the copy button takes no room from the value.
    EXPECT_EQ(plain->findChild<Primitives::Label*>()->width(), copyable->findChild<Primitives::Label*>()->width());
}

} // namespace
