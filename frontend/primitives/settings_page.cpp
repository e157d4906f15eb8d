/*
 * Builds the settings dialog's single page through DialogPage, with a title and a close button,
 * and builds a new content widget each time updateContent is called.
 */
#include "frontend/primitives/settings_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/framed_area_builder.h"
#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/option_switch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Primitives {

SettingsPage::SettingsPage(bool godMode, bool restoreState, QWidget* parent)
    : DialogPage({translateToQString("Settings"), QString()}, parent)
{
    updateContent(godMode, restoreState);
    addCloseButton(translateToQString("Close"));
}

void SettingsPage::updateContent(bool godMode, bool restoreState)
{
    // A fresh widget on every call; setContent is what puts it in place of the previous one.
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(HelmParams::scaled(24), 0, HelmParams::scaled(24), 0);
    layout->setSpacing(0);

    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    row->setFixedHeight(HelmParams::scaled(56));
    Label* caption = LabelBuilder().text(translateToQString("Control mode")).colorId(1).pixelSize(HelmParams::scaled(14)).build();
    auto* toggle = new OptionSwitch(godMode);
    // The switch's signal is forwarded unchanged and the page does not rebuild itself, so the
    // check box appears or goes only once the owner calls updateContent.
    connect(toggle, &OptionSwitch::toggled, this, &SettingsPage::godModeToggled);
    rowLayout->addWidget(caption, 0);
    rowLayout->addWidget(toggle, 1, Qt::AlignRight);

    FramedArea* frame = FramedAreaBuilder().widget(row).build();
    // The frame adds 16 scaled pixels of space on each side of the 56-pixel row.
    frame->setContentsMargins(HelmParams::scaled(16), 0, HelmParams::scaled(16), 0);
    layout->addWidget(frame, 0, Qt::AlignTop);

    if (godMode) {
        auto* restore = new CheckBox(translateToQString("Save control mode as default"), restoreState);
        connect(restore, &CheckBox::toggled, this, &SettingsPage::restoreStateChecked);
        layout->addSpacing(HelmParams::scaled(12));
        layout->addWidget(restore, 0, Qt::AlignTop);
    }
    // The stretch keeps the rows at the top of a taller page.
    layout->addStretch(1);

    setContent(content);
}

} // namespace Primitives
