// The content pages' base, the framed description table and the device
// page's value cells.
#include "frontend/primitives/desc_table.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/page_navigator.h"
#include "frontend/primitives/token_id_record_data.h"
#include "frontend/primitives/token_info_record_data.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QImage>
#include <QMetaType>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PageProtocol, EmptyPageHasItsTitleAndNoButtons)
{
    Page::Empty page;
    EXPECT_EQ(page.title(), QString("Empty page"));
    EXPECT_TRUE(page.buttons().empty());
    // Pressing a button on the empty page is accepted and does nothing the test can see.
    page.onButtonPressed(Primitives::ContextArea::Copy);
    EXPECT_STREQ(page.metaObject()->className(), "Page::Empty");
    EXPECT_STREQ(page.metaObject()->superClass()->className(), "Primitives::PageNavigator::Page");
    // The page pointer can travel through queued connections under its own name.
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<Primitives::PageNavigator::Page*>()),
                 "Primitives::PageNavigator::Page*");
}

struct SerialCell : testing::Test {
    // The cell is declared first so it exists when the two lists below are filled from its
    // children.
    Primitives::TokenIdRecordData cell{"DEC: 6699", "HEX: 0x00001A2B"};
    QList<QAbstractButton*> copyButtons = cell.findChildren<QAbstractButton*>();
    QList<Primitives::Label*> labels = cell.findChildren<Primitives::Label*>();
};

TEST_F(SerialCell, EachCopyButtonCopiesItsBareNumber)
{
    ASSERT_EQ(copyButtons.size(), 2);
    ASSERT_EQ(labels.size(), 2);
    // The labels show the whole lines as given, prefix included.
    EXPECT_EQ(labels[0]->text(), QString("DEC: 6699"));
    EXPECT_EQ(labels[1]->text(), QString("HEX: 0x00001A2B"));

    copyButtons[0]->click();
    // A copy button takes the part after the space: "DEC: 6699" gives "6699".
    EXPECT_EQ(QApplication::clipboard()->text(), QString("6699"));
    copyButtons[1]->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("0x00001A2B"));
}

TEST_F(SerialCell, LabelsAndButtonsStandInTwoColumns)
{
    // The cell's layout is taken to be a grid; the positions below would be wrong otherwise.
    auto* grid = static_cast<QGridLayout*>(cell.layout());
    const auto positionOf = [grid](QWidget* widget) {
        // -1 stays if the widget is not found, which would fail the comparisons below.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        return std::pair(row, column);
    };
    ASSERT_EQ(copyButtons.size(), 2);
    EXPECT_EQ(positionOf(labels[0]), std::pair(0, 0));
    EXPECT_EQ(positionOf(copyButtons[0]), std::pair(0, 1));
    EXPECT_EQ(positionOf(labels[1]), std::pair(1, 0));
    EXPECT_EQ(positionOf(copyButtons[1]), std::pair(1, 1));

    cell.adjustSize();
    // Both labels share a left edge, both buttons share one, and the buttons stand right of the
    // labels.
    EXPECT_EQ(labels[0]->x(), labels[1]->x());
    EXPECT_EQ(copyButtons[0]->x(), copyButtons[1]->x());
    EXPECT_GE(copyButtons[0]->x(), labels[0]->geometry().right());
    EXPECT_EQ(cell.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(SerialCellWithoutSpace, CopiesTheWholeLine)
{
    Primitives::TokenIdRecordData cell("6699", "HEX:");
    const auto buttons = cell.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    buttons[0]->click();
    // "6699" has no space, so the whole line is copied.
    EXPECT_EQ(QApplication::clipboard()->text(), QString("6699"));
    // "HEX:" split at its (absent) space: the line itself.
    buttons[1]->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("HEX:"));
}

TEST(ValueCell, LongValueWrapsWithinANarrowColumn)
{
    const QString value = "Zorvana Soft Reader with a rather long system name that cannot stand on one line";
    Primitives::TokenInfoRecordData cell(value);
    auto* label = cell.findChild<Primitives::Label*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), value);

    // A 160-pixel column forces the long value onto several lines; the three event passes let the
    // layout settle.
    cell.setFixedWidth(160);
    cell.show();
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    EXPECT_LE(label->geometry().right(), 160);
    // Several lines of 20 pixels, the column's width each.
    EXPECT_GE(label->sizeHint().height(), 3 * HelmParams::scaled(20));
}

// Rows of the given heights, two columns.
std::vector<Primitives::DescTable::FieldDesc> rowsOfHeights(const std::vector<int>& heights)
{
    std::vector<Primitives::DescTable::FieldDesc> rows;
    for (const int height : heights) {
        auto* name = new QWidget;
        // The name widgets have a fixed size; the values fix only their height, so the table
        // decides their width.
        name->setFixedSize(100, height);
        auto* value = new QWidget;
        value->setFixedHeight(height);
        rows.push_back({name, value});
    }
    return rows;
}

// Whether anything is drawn on the white window across the middle of the table at height y.
bool lineAt(const QImage& picture, int y)
{
    // Any pixel other than pure white counts as something drawn.
    return picture.pixel(picture.width() / 2, y) != qRgb(255, 255, 255);
}

// The table's picture on a white window.
QImage pictureOf(Primitives::DescTable& table)
{
    QPalette palette = table.palette();
    // A white window makes every line or frame pixel stand out against it.
    palette.setColor(QPalette::Window, Qt::white);
    table.setPalette(palette);
    table.resize(400, table.sizeHint().height());
    table.show();
    // Processing events applies the layout before the grab.
    QCoreApplication::processEvents();
    return table.grab().toImage();
}

TEST(DescTable, DrawsOneLineInTheGapAboveEachLaterRow)
{
    Primitives::DescTable table(rowsOfHeights({20, 40, 20}), false);
    const QImage picture = pictureOf(table);

    // Margin 12, rows 20, 40, 20 apart by 24: the later rows start at 56 and 120.
    EXPECT_EQ(table.height(), 12 + 20 + 24 + 40 + 24 + 20 + 12);
    EXPECT_TRUE(lineAt(picture, 56 - 12));
    EXPECT_TRUE(lineAt(picture, 120 - 12));
    // Points inside rows and elsewhere in the gaps must stay blank.
    for (const int y : {20, 56 - 6, 56 + 20, 120 - 18, 120 + 10})
        EXPECT_FALSE(lineAt(picture, y)) << y;
    // The frame's top and bottom edges.
    EXPECT_TRUE(lineAt(picture, 1));
    EXPECT_TRUE(lineAt(picture, table.height() - 2));
}

TEST(DescTable, OneRowHasOnlyItsFrame)
{
    Primitives::DescTable table(rowsOfHeights({20}), false);
    const QImage picture = pictureOf(table);
    // With one row there are no gaps, so only the frame edges near the top and bottom are drawn.
    for (int y = 3; y < table.height() - 3; ++y)
        EXPECT_FALSE(lineAt(picture, y)) << y;
}

TEST(DescTable, SingleColumnRowsSpanTheWidth)
{
    auto* wide = new QWidget;
    wide->setMinimumHeight(20);
    // A null value with true makes the row one column wide, so the widget spans the width within
    // 16-pixel margins: x 16 and 400 - 32 = 368 wide.
    Primitives::DescTable table({{wide, nullptr}}, true);
    table.resize(400, table.sizeHint().height());
    table.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wide->x(), 16);
    EXPECT_EQ(wide->width(), 400 - 2 * 16);
}

} // namespace
