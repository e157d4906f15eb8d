// Pictures of the window-shell widgets as a person sees them, saved under
// <build>/screenshots to look at.
#include "frontend/common/token_model_names.h"
#include "frontend/primitives/app_header.h"
#include "frontend/primitives/backend_error.h"
#include "frontend/primitives/context_area.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/icon_button.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/memory_progress_bar.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/preview.h"
#include "frontend/primitives/shadow.h"
#include "frontend/primitives/side_panel.h"
#include "frontend/primitives/text_utils.h"
#include "frontend/primitives/token_list.h"
#include "frontend/primitives/token_list_expander.h"
#include "tests/frontend/primitives/shell_test_support.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QFile>
#include <QGridLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Primitives::ContextArea;
using Primitives::Token;

// A white window of the given size.
void paintWhite(QWidget& widget)
{
    // Uses palette colour 0 for the window role. autoFillBackground makes the widget actually
    // paint it, so the screenshot does not pick up the style's default background.
    QPalette colours = widget.palette();
    colours.setColor(QPalette::Window, HelmParams::instance().color(0));
    widget.setPalette(colours);
    widget.setAutoFillBackground(true);
}

// The settled widget's picture, checked written (TestEnv::saveScreenshot).
void saveAndCheck(QWidget& widget, const QString& name)
{
    // The name becomes the picture's file name; saveSettled lets the widget settle before it
    // captures.
    FrontendTest::saveSettled(widget, name);
}

// Five tokens: a plain label, a long label that wraps, markup that must show as literal text, and
// the Tls and Bad picture kinds.
std::vector<Primitives::TokenItem> sampleTokens()
{
    return {
        {0, "Work key", "Zorvana VPX 3.0 (A)", Token::Usb},
        {1, "Accountant's token of the second department", "Zorvana VPX 3.0 NFC (A)", Token::NfcUsb},
        {2, "<b>Not bold</b>", "Zorvana VPX 3.0 (G BT)", Token::UsbFlash},
        {3, "Not set", "Zorvana Net", Token::Tls},
        {4, "Broken", "Unknown Zorvana", Token::Bad},
    };
}

TEST(WindowShellScreenshots, TokenList)
{
    // The same scene twice: as built, and after a real click on the expander extends the list.
    for (bool extended : {false, true}) {
        QWidget window;
        paintWhite(window);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* list = new Primitives::TokenList(sampleTokens());
        layout->addWidget(list, 0, Qt::AlignLeft);
        layout->addStretch(1);
        window.resize(320, 980);
        window.show();
        // Token 1 is made current and token 2 is hovered, so one picture shows the plain, checked
        // and hovered looks side by side.
        list->selectToken(1);
        if (extended) {
            QTest::mouseClick(list->expander(), Qt::LeftButton);
        }
        ShellTest::hover(list->tokens()[2], true);
        saveAndCheck(window, extended ? "token_list_extended" : "token_list_collapsed");
    }
}

TEST(WindowShellScreenshots, TilesOfEveryModelAndPictureKind)
{
    QWidget window;
    paintWhite(window);
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(12);
    // Every known model plus model 1000, which gets the fallback name and kind 42, a kind with no
    // picture.
    auto names = tokenModelNames();
    names.emplace(1000, tokenModelName(1000));
    int index = 0;
    for (const auto& [model, name] : names) {
        // Kinds 0..7 in turn, and one kind without a picture.
        const int kind = model == 1000 ? 42 : index % 8;
        // Every third tile gets a long label, so two-line names appear among the one-line ones.
        const QString label = index % 3 == 0 ? QString("Token %1 of the accounts department").arg(index)
                                             : QString("Token %1").arg(index);
        // The running index also serves as the token id, so each tile's id is distinct.
        auto* tile = new Token({static_cast<std::uint64_t>(index), label, QString::fromStdString(name),
                                static_cast<Token::ImageType>(kind)},
                               true);
        // Seven tiles to a row; index / 7 picks the row.
        grid->addWidget(tile, index / 7, index % 7, Qt::AlignLeft | Qt::AlignTop);
        ++index;
    }
    window.show();
    // adjustSize after show shrinks or grows the window to the grid, so the picture has no empty
    // margin beyond the 24-pixel one.
    window.adjustSize();
    saveAndCheck(window, "token_tiles_every_model");
}

TEST(WindowShellScreenshots, SidePanelOverTheWindow)
{
    // The window behind is dimmed while a dialog is open.
    QWidget window;
    // Blending colours 0 and 31 gives the dimmed window that shows while a dialog is open.
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window,
                     Primitives::blendColors(HelmParams::instance().color(0), HelmParams::instance().color(31)));
    window.setPalette(colours);
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Primitives::AppHeader(false));
    layout->addWidget(new Primitives::Shadow());
    layout->addStretch(1);
    window.resize(1024, 640);
    window.show();

    // The panel is a child of the window, so it is drawn over the header and captured with it.
    auto* panel = new Primitives::SidePanel(&window);
    auto* hosted = new QWidget();
    paintWhite(*hosted);
    auto* hostedLayout = new QVBoxLayout(hosted);
    hostedLayout->setContentsMargins(24, 28, 24, 24);
    hostedLayout->addWidget(
        Primitives::LabelBuilder().text("Dialog").colorId(1).pixelSize(20).weight(63).build());
    hostedLayout->addStretch(1);
    panel->setWidget(hosted);
    panel->showPanel();
    // The test takes the panel's signals coming back on as the end of its opening, and waits for
    // that before capturing.
    ASSERT_TRUE(ShellTest::settle([panel] { return !panel->signalsBlocked(); }));
    saveAndCheck(window, "side_panel");
}

TEST(WindowShellScreenshots, HeaderBoardAndShadow)
{
    // The header both without and with control mode, each under a shadow strip, 1024×140.
    for (bool controlMode : {false, true}) {
        QWidget window;
        paintWhite(window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new Primitives::AppHeader(controlMode));
        layout->addWidget(new Primitives::Shadow());
        layout->addStretch(1);
        window.resize(1024, 140);
        window.show();
        saveAndCheck(window, controlMode ? "header_control_mode" : "header");
    }
}

TEST(WindowShellScreenshots, PreviewAndBackendError)
{
    // Both screens share the 1024×552 size and the white background.
    Primitives::Preview preview;
    paintWhite(preview);
    preview.resize(1024, 552);
    preview.show();
    saveAndCheck(preview, "preview");

    Primitives::BackendError error;
    paintWhite(error);
    error.resize(1024, 552);
    error.show();
    saveAndCheck(error, "backend_error");
}

TEST(WindowShellScreenshots, MessageBoxOverTheDimmedWindow)
{
    // One box with a single fixed-size OK button, and one with Close and Change stretching to
    // share the width.
    for (int buttons : {1, 2}) {
        QWidget window;
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window,
                         Primitives::blendColors(HelmParams::instance().color(0), HelmParams::instance().color(31)));
        window.setPalette(colours);
        window.setAutoFillBackground(true);
        window.resize(1024, 640);
        // The box is parented to the dimmed window, so the capture of the window includes it.
        auto* box = buttons == 1
                        ? new Primitives::MessageBox(&window,
                                                     "The device may be working incorrectly or was disconnected",
                                                     "Work with Zorvana is interrupted")
                        : new Primitives::MessageBox(&window, "To continue, the User's PIN must be changed",
                                                     "Unable execute procedure");
        if (buttons == 1) {
            box->addCloseButton("OK", {QSizePolicy::Fixed, QSizePolicy::Fixed});
        } else {
            box->addCloseButton("Close", {QSizePolicy::Expanding, QSizePolicy::Preferred});
            box->addButton("Change", {QSizePolicy::Expanding, QSizePolicy::Preferred});
        }
        window.show();
        // The box is shown after the window, so it shows over the visible window.
        box->show();
        saveAndCheck(window, buttons == 1 ? "message_box_ok" : "message_box_change");
    }
}

// A captioned Refresh icon button is placed under the area for comparison. In the row, Delete is
// disabled and a divider separates Import and Refresh.
TEST(WindowShellScreenshots, ContextAreaWithATooltip)
{
    QWidget window;
    paintWhite(window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new ContextArea("Certificates");
    layout->addWidget(area);
    auto* captioned = new Primitives::IconButton(ContextArea::Refresh, false, 0);
    layout->addWidget(captioned, 0, Qt::AlignLeft);
    layout->addStretch(1);
    window.resize(900, 180);
    window.show();
    area->setBackButtonVisible(true);
    area->setButtons({{ContextArea::View, true},
                      {ContextArea::Export, true},
                      {ContextArea::Delete, false},
                      {ContextArea::Divider, true},
                      {ContextArea::Import, true},
                      {ContextArea::Refresh, true}});
    FrontendTest::settle(window); // the row is laid out before the pointer comes
    // Hovering the row's Refresh button brings up its tooltip for the picture.
    ShellTest::hover(area->rowButtons().at(ContextArea::Refresh), true);
    saveAndCheck(window, "context_area");
}

// Edge cases for the bar: a quarter free, all free, a zero total, more free than total, and a
// large total with little free.
TEST(WindowShellScreenshots, MemoryBarInItsCases)
{
    struct Case {
        std::uint32_t freeKb;
        std::uint32_t totalKb;
        const char* name;
    };
    const Case cases[] = {
        {20, 80, "memory_bar_quarter_free"}, {65536, 65536, "memory_bar_all_free"},
        {0, 0, "memory_bar_no_total"},       {100, 80, "memory_bar_more_free_than_total"},
        {12345, 1048576, "memory_bar_large"},
    };
    // English first, then the Russian catalogue, to show both texts fit.
    for (bool russian : {false, true}) {
        if (russian) {
            TestEnv::useRussianCatalogue();
        }
        QWidget window;
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window, HelmParams::instance().color(16));
        window.setPalette(colours);
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(24);
        for (const Case& c : cases) {
            layout->addWidget(new Primitives::MemoryProgressBar({c.freeKb, c.totalKb}));
        }
        // A height of 10 is only a start; after settling, adjustSize grows the window to its bars
        // while keeping it narrow.
        window.resize(280, 10);
        window.show();
        FrontendTest::settle(window);
        window.adjustSize();
        saveAndCheck(window, russian ? "memory_bar_russian" : "memory_bar");
    }
    // Switches back to message ids so later tests see untranslated texts.
    TestEnv::useMessageIds();
}

} // namespace
