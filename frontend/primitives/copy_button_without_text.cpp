/*
 * An icon-only button whose whole face is a 20×20 scaled SVG child in a margin-free layout. The
 * icon kind picks the picture; for an unknown kind the SVG widget stays empty but keeps its size,
 * so the button's footprint does not change.
 */
#include "frontend/primitives/copy_button_without_text.h"

#include "frontend/primitives/helm_params.h"

#include <QHBoxLayout>
#include <QSvgWidget>

namespace Primitives {

namespace {

QString iconOf(int iconKind)
{
    // Maps kind 0 and kind 1 to resource paths; any other kind yields an empty string.
    switch (iconKind) {
    case 0:
        return QStringLiteral(":/images/copy_inline");
    case 1:
        return QStringLiteral(":/images/copy_light");
    default:
        return {};
    }
}

} // namespace

CopyButtonWithoutText::CopyButtonWithoutText(QWidget* parent, int iconKind)
    : AbstractButton(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* icon = new QSvgWidget(this);
    const QString picture = iconOf(iconKind);
    // An empty path is never passed to load, so an unknown kind leaves a blank child.
    if (!picture.isEmpty()) {
        icon->load(picture);
    }
    icon->setFixedSize(HelmParams::scaled(20), HelmParams::scaled(20));
    layout->addWidget(icon);
}

// Left empty, so this class draws nothing beneath the icon.
void CopyButtonWithoutText::paintEvent(QPaintEvent*)
{
}

} // namespace Primitives
