/*
 * Builds one side-menu entry from its index. The index picks an icon from a fixed map and a
 * translated label, laid out side by side in a fixed-size button. The background colour is an
 * animated property with one target per button state, and paintEvent fills a rounded rectangle
 * with it. Entries are checkable and auto-exclusive, so at most one sibling is checked.
 */
#include "frontend/primitives/menu_item.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSvgWidget>

#include <map>

namespace Primitives {

namespace {

const std::map<int, QString>& entryIcons()
{
    // Only indexes 0, 1 and 2 have icons. For any other index, at() throws std::out_of_range in
    // the constructor.
    static const std::map<int, QString> icons{
        {0, ":/images/ic_cert"}, {1, ":/images/ic_info"}, {2, ":/images/ic_admin"}};
    return icons;
}

QString entryText(int entry)
{
    switch (entry) {
    case 0:
        return translateToQString("Certificates");
    case 1:
        return translateToQString("About device");
    case 2:
        return translateToQString("Administration");
    default:
        // Any other index gets an empty label, but the icon lookup in the constructor throws for
        // it first.
        return {};
    }
}

} // namespace

MenuItem::MenuItem(int entry, QWidget* parent)
    : AnimatedButton(parent)
    , background_(HelmParams::instance().color(28))
    , text_(entryText(entry))
    , entry_(entry)
{
    auto* icon = new QSvgWidget(entryIcons().at(entry));
    icon->setFixedSize(HelmParams::scaled(24), HelmParams::scaled(24));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(HelmParams::scaled(10), HelmParams::scaled(10), HelmParams::scaled(14),
                               HelmParams::scaled(10));
    layout->setSpacing(HelmParams::scaled(10));
    layout->addWidget(icon);
    layout->addWidget(
        LabelBuilder().text(text_).pixelSize(HelmParams::scaled(16)).weight(50).colorId(8).build(), 0,
        Qt::AlignLeft);
    // The fixed size is the same 215 by 44 rectangle that paintEvent fills.
    setFixedSize(HelmParams::scaled(215), HelmParams::scaled(44));

    const HelmParams& theme = HelmParams::instance();
    // The keys are the values state() returns, each paired with the colour for that state. The
    // name is the background property declared in the header.
    addAnimation("background", 200,
                 {{0, theme.color(28)}, {2, theme.color(25)}, {4, theme.color(26)}, {1, theme.color(27)}});
    // Called after the animation is registered, so the colour for the starting state is in place.
    applyStateImmediately();

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCheckable(true);
    // Checking one entry unchecks any checked sibling under the same parent.
    setAutoExclusive(true);
    connect(this, &QAbstractButton::clicked, this, &MenuItem::onClicked);
}

int MenuItem::entry() const
{
    return entry_;
}

QString MenuItem::text() const
{
    return text_;
}

QColor MenuItem::background() const
{
    return background_;
}

void MenuItem::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

int MenuItem::state() const
{
    // Checked is tested first, so the current entry keeps its checked colour while hovered or
    // pressed.
    if (isChecked())
        return 1;
    if (isDown())
        return 4;
    if (underMouse())
        return 2;
    return 0;
}

void MenuItem::onClicked(bool)
{
    updateGeometry();
}

void MenuItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is drawn in the same colour as the idle background.
    QPen pen(HelmParams::instance().color(28), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(background_);
    painter.drawRoundedRect(QRect(0, 0, HelmParams::scaled(215), HelmParams::scaled(44)), 8, 8);
}

} // namespace Primitives
