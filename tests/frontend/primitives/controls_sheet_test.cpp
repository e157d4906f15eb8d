// A sheet of every small control in its states, saved as a picture to look at.
#include "frontend/primitives/box_menu.h"
#include "frontend/primitives/box_menu_entry.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/circular_waiting.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/copy_button_without_text.h"
#include "frontend/primitives/framed_area_builder.h"
#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/line.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/radio_button.h"
#include "frontend/primitives/scroll_area.h"
#include "frontend/primitives/user_type_switch.h"
#include "tests/frontend/primitives/pixel_probe.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace Primitives;
using namespace PixelProbe;

// The caption under each control: palette colour 2 at 12 pixels.
QWidget* caption(const QString& text)
{
    return LabelBuilder().text(text).colorId(2).pixelSize(12).build();
}

// One row of the sheet: its name, then each control above its state's name.
class Sheet {
public:
    // Lays the sheet out on the host in a grid with 24-pixel outer margins, 24 pixels between
    // columns and 8 between rows.
    explicit Sheet(QWidget& host)
        : grid(new QGridLayout(&host))
    {
        grid->setContentsMargins(24, 24, 24, 24);
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(8);
    }
    // Puts the row name in column 0, then each control with its state caption under it in columns
    // 1, 2 and onward; each call fills one grid row and moves on to the next.
    void row(const QString& name, const std::vector<std::pair<QWidget*, QString>>& cells)
    {
        grid->addWidget(LabelBuilder().text(name).colorId(1).pixelSize(14).weight(63).build(), line, 0);
        int column = 1;
        for (const auto& [widget, state] : cells) {
            auto* cell = new QWidget();
            auto* layout = new QVBoxLayout(cell);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
            layout->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignVCenter);
            layout->addWidget(caption(state));
            grid->addWidget(cell, line, column++, Qt::AlignLeft | Qt::AlignTop);
        }
        ++line;
    }
    // Puts one widget after the name, spanning span columns of the current row.
    void wide(const QString& name, QWidget* widget, int span)
    {
        grid->addWidget(LabelBuilder().text(name).colorId(1).pixelSize(14).weight(63).build(), line, 0);
        grid->addWidget(widget, line++, 1, 1, span);
    }

private:
    QGridLayout* grid;
    // Index of the next grid row to fill.
    int line = 0;
};

// Disables and returns the same widget, so it can be wrapped inline inside a row's cell list.
template <typename T>
T* disabled(T* widget)
{
    widget->setEnabled(false);
    return widget;
}

// Puts the widget in the hovered state through the probe's hover helper and returns it, for the
// same inline use.
template <typename T>
T* hovered(T* widget)
{
    hover(*widget, true);
    return widget;
}

// Returns the check box to be shown pressed.
CheckBox* buildSheet(QWidget& host)
{
    // An auto-filled white background, so the saved picture shows the controls on white.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    Sheet sheet(host);

    sheet.row("OptionSwitch", {{new OptionSwitch(false), "off"},
                               {new OptionSwitch(true), "on"},
                               {disabled(new OptionSwitch(false)), "disabled off"},
                               {disabled(new OptionSwitch(true)), "disabled on"}});

    // Builds two radio buttons in one cell, with hovering, checking and disabling chosen per cell;
    // disabling the parent widget also disables both buttons.
    auto radioPair = [](bool hoverFirst, bool checkFirst, bool disable) {
        auto* pair = new QWidget();
        auto* layout = new QVBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* first = new RadioButton("DER-encoded file X.509 (*.CER)");
        auto* second = new RadioButton("Base64-encoded file X.509 (*.PEM)");
        layout->addWidget(first);
        layout->addWidget(second);
        first->setChecked(checkFirst);
        if (hoverFirst) {
            hover(*first, true);
        }
        pair->setEnabled(!disable);
        return pair;
    };
    sheet.row("RadioButton", {{radioPair(false, true, false), "first checked"},
                              {radioPair(true, false, false), "first hovered"},
                              {radioPair(false, true, true), "disabled"}});

    // Left unpressed here; saveSheet presses it once the sheet is shown and holds it for the
    // picture.
    auto* pressedBox = new CheckBox("Pressed", false);
    sheet.row("CheckBox", {{new CheckBox("Unchecked", false), "normal"},
                           {hovered(new CheckBox("Hovered", false)), "hovered"},
                           {pressedBox, "pressed"},
                           {new CheckBox("Checked", true), "checked"},
                           {disabled(new CheckBox("Disabled", false)), "disabled"},
                           {disabled(new CheckBox("Disabled", true)), "disabled checked"},
                           {new CheckBox("Forbid using<br><b>default</b> PIN-code", true), "two lines"}});

    auto* open = new ComboBox({"Tap", "Double tap"}, 1);
    // The qualified call uses QAbstractButton's own setChecked on this combo box, which the sheet
    // shows as its open state.
    open->QAbstractButton::setChecked(true);
    sheet.row("ComboBox", {{new ComboBox({"6", "7", "8"}, 0), "kind 0, one digit"},
                           {new ComboBox({"123"}, 0), "kind 0, three digits"},
                           {new ComboBox({"Tap", "Double tap"}, 1), "kind 1"},
                           {hovered(new ComboBox({"Tap"}, 1)), "hovered"},
                           {open, "open"},
                           {disabled(new ComboBox({"Tap"}, 1)), "disabled"}});
    sheet.row("ComboBox", {{new ComboBox({"User PIN-code"}, 2), "kind 2"},
                           {new ComboBox({"Current Admin PIN-code"}, 3), "kind 3"}});

    auto* adminSwitch = new UserTypeSwitch();
    sheet.row("UserTypeSwitch", {{new UserTypeSwitch(), "User's chosen"}, {adminSwitch, "Admin's chosen"}});
    // Clicked after the switch is in the sheet, so the Admin side is shown chosen.
    adminSwitch->button(UserTypeButton::Admin)->click();

    auto* dark = new QWidget();
    dark->setAutoFillBackground(true);
    QPalette darkPalette = dark->palette();
    // A panel filled with palette colour 16 behind the kind 1 copy button.
    darkPalette.setColor(QPalette::Window, HelmParams::instance().color(16));
    dark->setPalette(darkPalette);
    auto* darkLayout = new QHBoxLayout(dark);
    darkLayout->setContentsMargins(6, 6, 6, 6);
    darkLayout->addWidget(new CopyButtonWithoutText(nullptr, 1));
    auto* spinner = new CircularWaiting();
    // Started before showing, so the sheet has one turning spinner and one still one.
    spinner->start();
    sheet.row("Copy, spinner", {{new CopyButtonWithoutText(nullptr, 0), "copy, kind 0"},
                                {dark, "copy, kind 1"},
                                {new CircularWaiting(), "spinner, still"},
                                {spinner, "spinner, turning"}});

    auto* framed = FramedAreaBuilder()
                       .widget(LabelBuilder().text("Framed content").colorId(1).pixelSize(14).build())
                       .build();
    framed->setFixedSize(160, 48);
    auto* roundFramed = FramedAreaBuilder()
                            .widget(LabelBuilder().text("Round, 2 px").colorId(1).pixelSize(14).build())
                            .round(true)
                            .borderWidth(2)
                            .colorId(16)
                            .build();
    roundFramed->setFixedSize(160, 40);
    auto* scroll = new ScrollArea();
    auto* scrollContent = new QWidget();
    auto* scrollLayout = new QVBoxLayout(scrollContent);
    for (int i = 1; i <= 12; ++i) {
        scrollLayout->addWidget(LabelBuilder().text(QString("Row %1").arg(i)).colorId(1).pixelSize(14).build());
    }
    scroll->setWidget(scrollContent);
    // Twelve rows in a 100-pixel high area, so the content overflows and the area scrolls.
    scroll->setFixedHeight(100);
    // Wraps the line in a 160-pixel wide widget so it has a width to run across.
    auto* line = new QWidget();
    line->setFixedWidth(160);
    auto* lineLayout = new QVBoxLayout(line);
    lineLayout->addWidget(new Line(11, 1));
    sheet.row("Containers", {{line, "line"}, {framed, "framed area"}, {roundFramed, "round frame"}, {scroll, "scroll area"}});

    return pressedBox;
}

// Builds and saves the sheet under name with one check box held pressed, then saves the opened
// list of a combo box under name plus "_list".
void saveSheet(const QString& name)
{
    QWidget host;
    CheckBox* pressed = buildSheet(host);
    showAndExpose(host);
    // The press is held through the screenshot and released only after it, so the pressed look is
    // captured.
    QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Waits until the host has settled before the picture is taken.
    ASSERT_TRUE(settle(host));
    const QString path = TestEnv::saveScreenshot(host, name);
    // A non-empty file shows the picture was written.
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // The open list of a box, on its own.
    ComboBox box({"4", "5", "6", "7", "8", "9", "10"}, 0);
    showAndExpose(box);
    // Clicking opens the list; entry 1 is then hovered and the menu alone is saved before it is
    // closed.
    box.click();
    ASSERT_TRUE(settle(box));
    hover(*box.menu()->entries().at(1), true);
    ASSERT_TRUE(settle(box));
    TestEnv::saveScreenshot(*box.menu(), name + "_list");
    box.menu()->disappear();
}

TEST(ControlsSheet, SavesEveryControlInItsStates)
{
    saveSheet("controls");
    // Saves a second sheet with the Russian catalogue, then switches to message ids once both are
    // written.
    TestEnv::useRussianCatalogue();
    saveSheet("controls_ru");
    TestEnv::useMessageIds();
}

} // namespace
