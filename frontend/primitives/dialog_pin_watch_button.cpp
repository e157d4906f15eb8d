/*
 * A checkable button that takes no focus and whose only visible part is a 16-pixel SVG icon; each
 * click swaps the icon between the show and hide images to match the new checked state.
 */
#include "frontend/primitives/dialog_pin_watch_button.h"

#include "frontend/primitives/helm_params.h"

#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

DialogPinWatchButton::DialogPinWatchButton(QWidget* parent)
    : AbstractButton(parent)
    , icon(new QSvgWidget())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    icon->setFixedSize(HelmParams::scaled(16), HelmParams::scaled(16));
    // Presses land on the button, not on its picture.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    showIcon(QStringLiteral(":/images/ic_show_pin"));
    connect(this, &DialogPinWatchButton::clicked, this, &DialogPinWatchButton::onClicked);
}

QString DialogPinWatchButton::iconName() const
{
    return iconName_;
}

// Connected to clicked, which fires after the checked state has flipped, so checked here means the
// PIN is now shown and the hide icon is offered.
void DialogPinWatchButton::onClicked()
{
    showIcon(isChecked() ? QStringLiteral(":/images/ic_hide_pin") : QStringLiteral(":/images/ic_show_pin"));
}

void DialogPinWatchButton::showIcon(const QString& name)
{
    // Stores the name as well as loading it, because iconName reports it back.
    iconName_ = name;
    icon->load(name);
}

void DialogPinWatchButton::paintEvent(QPaintEvent*)
{
    // The icon child draws the button.
}

} // namespace Primitives
