// The compiled-in resources, and one sheet with a sample of labels and every
// picture at the size it is shown (saved under <build>/screenshots to look at).
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QFile>
#include <QGridLayout>
#include <QResource>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Indexes the colour table in pictureCell, so the order Light, Menu, Green must stay the same as
// the three colours there.
enum Background { Light, Menu, Green };

// One SVG resource: name is appended to ":/images/" by path(), size is the fixed widget size it is
// drawn at, and background picks both the cell colour and the label colour.
struct Picture {
    const char* name;
    QSize size;
    Background background = Light;
};

// Where each picture is shown decides its size and what lies under it (the
// side menu is teal).
const Picture pictures[] = {
    {"add_cert_button_light", {24, 24}},
    {"admin_item_light", {24, 24}, Menu},
    {"bad_light", {48, 48}},
    {"cert_item_light", {24, 24}, Menu},
    {"cert_menu_entry_delete_light", {20, 20}},
    {"cert_menu_entry_export_light", {20, 20}},
    {"cert_menu_entry_not_registered_light", {20, 20}},
    {"cert_menu_entry_registered_light", {20, 20}},
    {"cert_setting_light", {24, 24}},
    {"check", {9, 7}, Menu},
    {"combobox_arrow", {16, 16}},
    {"combobox_arrow_grey", {16, 16}},
    {"copy_inline", {21, 20}},
    {"copy_light", {20, 20}, Menu},
    {"divider", {1, 16}},
    {"down_arrow_disabled", {16, 16}},
    {"down_arrow_enabled", {16, 16}},
    {"exit_light", {20, 20}, Menu},
    {"exit_on_green_light", {20, 20}, Green},
    {"ic_admin", {24, 24}, Menu},
    {"ic_back", {20, 20}},
    {"ic_cert", {24, 24}, Menu},
    {"ic_copy", {20, 20}},
    {"ic_delete", {20, 20}},
    {"ic_exit", {20, 20}, Menu},
    {"ic_export", {20, 20}},
    {"ic_hide_pin", {16, 16}},
    {"ic_import", {20, 20}},
    {"ic_indicator_false", {16, 16}},
    {"ic_indicator_true", {16, 16}},
    {"ic_info", {24, 24}, Menu},
    {"ic_link", {20, 20}},
    {"ic_link_light", {20, 20}, Menu},
    {"ic_lock", {20, 20}, Menu},
    {"ic_mail", {20, 20}},
    {"ic_refresh", {20, 20}},
    {"ic_register", {20, 20}},
    {"ic_show", {20, 20}},
    {"ic_show_pin", {16, 16}},
    {"ic_template", {24, 24}},
    {"info_item_light", {24, 24}, Menu},
    {"loading_inner", {24, 24}},
    {"loading_outer", {48, 48}},
    {"logo", {64, 64}},
    {"ok_color_light", {24, 24}},
    {"preview", {257, 160}},
    {"rdp_sign_light", {24, 24}},
    {"status_failed", {48, 48}},
    {"status_success", {48, 48}},
    {"success", {48, 48}},
    {"token_bad", {64, 64}},
    {"token_iso", {64, 64}},
    {"token_list_expander_arrow", {20, 20}},
    {"token_nfc", {64, 64}},
    {"token_nfc_usb", {64, 64}},
    {"token_other", {64, 64}},
    {"token_tls", {64, 64}},
    {"token_usb", {64, 64}},
    {"token_usb_flash", {64, 64}},
    {"token_wno_objects", {232, 160}},
    {"token_wunknown_objects", {232, 160}},
    {"update_button_light", {24, 24}},
    {"update_button_wtext_light", {72, 24}},
    {"warning_circle", {48, 48}},
    {"warning_sign_light", {24, 24}},
    {"zorvana_board_light", {130, 20}},
};

// The name is used without an extension, e.g. "logo" gives ":/images/logo".
QString path(const Picture& picture)
{
    return QStringLiteral(":/images/") + picture.name;
}

// Checks every font face named in the list, the theme's family name, and for each picture that it
// parses as SVG and how it is stored.
TEST(Resources, EveryFontAndPictureIsCompiledIn)
{
    // Pins the table at 66 entries, so a picture added or removed without touching this count
    // fails here.
    EXPECT_EQ(std::size(pictures), 66u);
    // Each face is looked up as ":/fonts/Roboto-" plus its name, e.g. ":/fonts/Roboto-BoldItalic".
    for (const char* face : {"Regular", "Black", "BlackItalic", "Bold", "BoldItalic", "Italic", "Light", "LightItalic",
                             "Medium", "MediumItalic", "Thin", "ThinItalic"}) {
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/Roboto-") + face)) << face;
    }
    EXPECT_EQ(HelmParams::instance().fontFamily(), "Roboto");
    for (const Picture& picture : pictures) {
        // isValid is false both when the resource is absent and when it is not parseable SVG; the
        // streamed name shows which picture failed.
        EXPECT_TRUE(QSvgRenderer(path(picture)).isValid()) << picture.name;
        // Only zlib counts as compressed; any other storage gives false, so exactly the four names
        // below must be zlib and every other picture must not be.
        const bool compressed = QResource(path(picture)).compressionAlgorithm() == QResource::ZlibCompression;
        const QString name = picture.name;
        EXPECT_EQ(compressed, name == "token_bad" || name == "token_other" || name == "token_wunknown_objects"
                                  || name == "ic_template")
            << picture.name;
    }
}

// Builds a column of labels covering plain text, centred two-line text, rich text with tags,
// colorIdMarkup spans, underlining, elision and word wrap; the caller receives the box and its
// layout owns the labels.
QWidget* sampleLabels()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    // The spacing goes through HelmParams::scaled, unlike the fixed pixel margins of the picture
    // cells.
    layout->setSpacing(HelmParams::scaled(6));
    // The builder is taken by value so each chained temporary can be passed straight in.
    auto add = [layout](Primitives::LabelBuilder builder) { layout->addWidget(builder.build()); };
    using Primitives::LabelBuilder;
    add(LabelBuilder().text("Token not found").colorId(1).pixelSize(20).weight(63));
    add(LabelBuilder().text("Connect Zorvana to any USB-port\nDetection of token will be started automatically")
            .colorId(2).pixelSize(14).alignment(Qt::AlignHCenter | Qt::AlignVCenter));
    add(LabelBuilder().text("<b>Warning:</b> Certificates related to same key<br />pair will be removed.")
            .richText(true).colorId(1).pixelSize(14));
    add(LabelBuilder().text("at least one special character " + Primitives::colorIdMarkup("!@#$%^&*", 3))
            .richText(true).colorId(1).pixelSize(12));
    add(LabelBuilder().text(Primitives::colorIdMarkup("Bad PIN-code. 2 attempts left", 5)).richText(true).pixelSize(12));
    // A hand-written colorId tag rather than one from colorIdMarkup, so the sheet shows the tag
    // handled exactly as typed.
    add(LabelBuilder().text("<colorId=99>a.p12").richText(true).pixelSize(14));
    add(LabelBuilder().text("<u>Learn more</u>").richText(true).colorId(16).pixelSize(14));
    auto* elided = LabelBuilder().text("CN=A certificate owner with a very long name, O=Organisation")
                       .elide(true).colorId(1).pixelSize(14).build();
    // A fixed width narrower than the text is what makes the elision visible; the layout could
    // otherwise give the label its full width.
    elided->setFixedWidth(240);
    layout->addWidget(elided);
    auto* wrapped = LabelBuilder().text("Formatting Zorvana VPX 3.0 Drive will result in loss of access to the flash memory")
                        .wordWrap(true).colorId(1).pixelSize(14).build();
    // Same for wrapping: at 260 pixels the sentence has to break over several lines.
    wrapped->setFixedWidth(260);
    layout->addWidget(wrapped);
    return box;
}

// One cell of the grid: the picture centred at its fixed size above its name, white text on the
// coloured backgrounds and dark text on the light one.
QWidget* pictureCell(const Picture& picture)
{
    // Indexed by Background, e.g. Menu (1) gives #117788; static so the colours are parsed once.
    static const QColor backgrounds[] = {QColor("#ffffff"), QColor("#117788"), QColor("#16b860")};
    auto* cell = new QWidget;
    // Without auto-fill the Window colour set below would not be painted and the cell would show
    // the sheet's grey.
    cell->setAutoFillBackground(true);
    QPalette palette = cell->palette();
    palette.setColor(QPalette::Window, backgrounds[picture.background]);
    cell->setPalette(palette);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* svg = new QSvgWidget(path(picture));
    // Fixing the size draws the SVG at the size it is shown in the program, not at its own default
    // size.
    svg->setFixedSize(picture.size);
    layout->addWidget(svg, 0, Qt::AlignCenter);
    layout->addWidget(Primitives::LabelBuilder()
                          .text(picture.name)
                          .color(picture.background == Light ? QColor("#344252") : QColor(Qt::white))
                          .pixelSize(10)
                          .alignment(Qt::AlignHCenter | Qt::AlignVCenter)
                          .build());
    return cell;
}

TEST(PictureSheet, ShowsLabelsAndEveryPicture)
{
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, QColor("#f4f5f6"));
    sheet.setPalette(palette);
    auto* layout = new QGridLayout(&sheet);
    layout->setSpacing(4);
    constexpr int columns = 8;
    // The labels take row 0 across all eight columns, so pictures start at row 1.
    layout->addWidget(sampleLabels(), 0, 0, 1, columns);
    int index = 0;
    for (const Picture& picture : pictures) {
        // Row and column come from the running index, e.g. index 9 goes to row 2, column 1; the 66
        // pictures fill rows 1 to 9, with two cells in the last row.
        layout->addWidget(pictureCell(picture), 1 + index / columns, index % columns);
        ++index;
    }
    // The sheet is never shown, so it is sized from its layout's hint before the grab.
    sheet.resize(sheet.sizeHint());
    // The returned path is the file written; the test only checks that it exists.
    const QString saved = TestEnv::saveScreenshot(sheet, "primitives_sheet");
    EXPECT_TRUE(QFile::exists(saved));
}

} // namespace
