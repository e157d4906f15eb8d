/*
 * Builds the bar above a content page: a back button with a fixed gap behind it, the title, a
 * stretch, and a right-aligned row of icon buttons. The back button and every enabled row button
 * forward their presses into the one buttonPressed signal. setButtons tears the row down and
 * rebuilds it from a list, recording each created button in a map by type. setBackButtonVisible
 * hides the button and collapses its gap together, so the title moves left with it.
 */
#include "frontend/primitives/context_area.h"

#include "frontend/common/widget_utils.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/icon_button.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/tool_tip.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QSvgWidget>
#include <QtDebug>

namespace Primitives {

namespace {

// Unscaled width of the gap behind the back button; it is scaled on each use, both when the spacer
// is built and when it is resized.
constexpr int backGap = 8;

bool isButtonType(ContextArea::ItemType type)
{
    // Relies on the enum order: Refresh (0) through Back (6) are buttons, while Divider (7) and
    // any value outside 0..6 are not.
    return type >= ContextArea::Refresh && type <= ContextArea::Back;
}

} // namespace

ContextArea::ContextArea(const QString& titleText, QWidget* parent)
    : QWidget(parent)
{
    // Receivers may sit behind a queued connection.
    qRegisterMetaType<ItemType>("Primitives::ContextArea::ItemType");
    setFixedHeight(HelmParams::scaled(80));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, HelmParams::instance().color(0));
    setPalette(colours);
    setAutoFillBackground(true);

    auto* outer = new QHBoxLayout(this);
    const int margin = HelmParams::scaled(24);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(0);

    // The back button sits at the far left, so its tooltip is always centred.
    backButton_ = new IconButton(Back, true, ToolTip::Centred);
    outer->addWidget(backButton_, 0, Qt::AlignLeft);
    connect(backButton_, &IconButton::buttonPressed, this, &ContextArea::buttonPressed);

    backSpacer = new QSpacerItem(HelmParams::scaled(backGap), HelmParams::scaled(backGap), QSizePolicy::Fixed,
                                 QSizePolicy::Expanding);
    outer->addSpacerItem(backSpacer);
    // Starts hidden: the spacer collapses to zero width and the title sits against the left margin
    // until a page asks for the button.
    setBackButtonVisible(false);

    title = LabelBuilder().text(titleText).pixelSize(HelmParams::scaled(20)).colorId(1).weight(63).build();
    outer->addWidget(title, 0, Qt::AlignLeft);
    outer->addStretch(1);
    outer->addSpacing(HelmParams::scaled(24));

    auto* row = new QWidget();
    buttonsLayout = new QHBoxLayout(row);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(HelmParams::scaled(16));
    outer->addWidget(row, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void ContextArea::setTitle(const QString& text)
{
    title->setText(text);
}

void ContextArea::setBackButtonVisible(bool visible)
{
    // Only the width changes: 8 scaled pixels when shown, 0 when hidden.
    backSpacer->changeSize(visible ? HelmParams::scaled(backGap) : 0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding);
    backButton_->setVisible(visible);
    // The layout is told to recompute at once, because a resized spacer item does not do this by
    // itself.
    if (layout() != nullptr) {
        layout()->invalidate();
    }
}

void ContextArea::setButtons(const std::list<Button>& entries)
{
    // The map is emptied with the layout so that it never holds pointers to buttons that are no
    // longer in the row.
    if (buttonsLayout->count() > 0) {
        clearLayout(buttonsLayout);
        buttons.clear();
    }
    std::size_t index = 0;
    for (const Button& entry : entries) {
        const bool first = index == 0;
        // The index is incremented before the comparison, so with three entries the third gives
        // ++index == 3 and is last. Dividers and skipped entries count too: if a divider ends the
        // list, no button is treated as last.
        const bool last = ++index == entries.size();
        if (entry.type == Divider) {
            auto* divider = new QSvgWidget(QStringLiteral(":/images/divider"));
            divider->setFixedSize(HelmParams::scaled(1), HelmParams::scaled(16));
            buttonsLayout->addWidget(divider);
            continue;
        }
        if (!isButtonType(entry.type)) {
            // A page handing an unknown action gets the rest of its row.
            qWarning("Context bar: no button for action type %d", static_cast<int>(entry.type));
            continue;
        }
        // Tooltip placement keeps the tooltip inside the bar. A list with one entry is both first
        // and last, and last is checked first, so that entry gets AlignedRight.
        const int placement = last ? ToolTip::AlignedRight : first ? ToolTip::AlignedLeft : ToolTip::Centred;
        auto* button = new IconButton(entry.type, true, placement);
        // A second entry of the same type overwrites the map slot, but the earlier button stays in
        // the layout.
        buttons[entry.type] = button;
        buttonsLayout->addWidget(button);
        button->setEnabled(entry.enabled);
        // A disabled button is never connected, so it can give no press even if it is enabled
        // later.
        if (entry.enabled) {
            connect(button, &IconButton::buttonPressed, this, &ContextArea::buttonPressed);
        }
    }
}

const std::map<ContextArea::ItemType, IconButton*>& ContextArea::rowButtons() const
{
    return buttons;
}

IconButton* ContextArea::backButton() const
{
    return backButton_;
}

} // namespace Primitives
