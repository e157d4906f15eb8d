/*
 * Builds the about dialog page as a fixed column of logo, labels, link buttons and rights lines
 * inside a scroll area, so a small window can still reach every line. Every size except the logo's
 * passes through HelmParams::scaled, and nothing changes after construction.
 */
#include "frontend/primitives/about_program_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/help_links.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/scroll_area.h"
#include "frontend/primitives/url_button.h"

#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

constexpr char kVersion[] = "1.1.0";

// Shared style for the body lines: word-wrapped with a scaled 20-pixel line height; callers pass
// unscaled pixel sizes, which are scaled here.
Label* textLine(const QString& text, int colorId, int pixelSize, int weight)
{
    return LabelBuilder()
        .text(text)
        .colorId(colorId)
        .pixelSize(HelmParams::scaled(pixelSize))
        .weight(weight)
        .wordWrap(true)
        .lineHeight(HelmParams::scaled(20))
        .build();
}

} // namespace

AboutProgramPage::AboutProgramPage(QWidget* parent)
    : DialogPage(parent)
{
    // The scroll area sits in a margin-free wrapper that becomes the page content, so it fills the
    // page edge to edge.
    auto* outer = new QWidget();
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setSpacing(0);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollArea();
    outerLayout->addWidget(scroll);

    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    const int margin = HelmParams::scaled(24);
    layout->setContentsMargins(margin, margin, margin, margin);
    // Left/top alignment keeps the items packed at the top-left instead of spread over the height;
    // the stretch added last takes up the rest.
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The logo is drawn at its design size whatever the scale.
    auto* logo = new QSvgWidget(":/images/logo");
    logo->setFixedSize(64, 64);
    layout->addWidget(logo, 0, Qt::AlignLeft);
    layout->addSpacing(HelmParams::scaled(24));

    Label* title = LabelBuilder()
                       .text(translateToQString("Zorvana Control Rarura"))
                       .colorId(1)
                       .pixelSize(HelmParams::scaled(20))
                       .weight(63)
                       .build();
    layout->addWidget(title, 0, Qt::AlignLeft);
    layout->addSpacing(HelmParams::scaled(4));
    layout->addWidget(textLine(translateToQString("Zorvana LLC"), 2, 16, 50), 0, Qt::AlignLeft);
    layout->addSpacing(HelmParams::scaled(12));
    // The version number is appended after translation, so the catalogue entry holds only the
    // label text.
    layout->addWidget(textLine(translateToQString("Version: ") + kVersion, 2, 14, 50), 0, Qt::AlignLeft);
    layout->addSpacing(HelmParams::scaled(24));

    // The mail address is used from the settings as is, while the three web links come from the
    // help-link functions and are turned into text with toString().
    const LinkSettings& links = linkSettings();
    layout->addWidget(new UrlButton(UrlButton::Mail, translateToQString("Technical Support Mail"), links.supportEmail));
    layout->addSpacing(HelmParams::scaled(8));
    layout->addWidget(new UrlButton(UrlButton::Link, translateToQString("Technical Support Service"),
                                    supportServiceLink().toString()));
    layout->addSpacing(HelmParams::scaled(8));
    layout->addWidget(new UrlButton(UrlButton::Link, translateToQString("Zorvana Official Website"),
                                    officialWebsiteLink().toString()));
    layout->addSpacing(HelmParams::scaled(8));
    layout->addWidget(new UrlButton(UrlButton::Link, translateToQString("Instruction for using the application"),
                                    instructionsLink().toString()));
    layout->addSpacing(HelmParams::scaled(24));

    Label* rights = textLine(translateToQString("Copyright 2026 Zorvana LLC. All rights reserved."), 3, 12, 50);
    // The label's own alignment centres its wrapped lines; the layout flag centres the label
    // itself in the column.
    rights->setAlignment(Qt::AlignCenter);
    layout->addWidget(rights, 0, Qt::AlignCenter);
    Label* trademark = textLine(translateToQString("Zorvana is a registered trademark of Zorvana LLC."), 3, 12, 50);
    trademark->setAlignment(Qt::AlignCenter);
    layout->addWidget(trademark, 0, Qt::AlignCenter);
    layout->addStretch(1);

    scroll->setWidget(column);
    setContent(outer);
    // Close is added after setContent; what it does on click comes from DialogPage.
    addCloseButton(translateToQString("Close"));
}

} // namespace Primitives
