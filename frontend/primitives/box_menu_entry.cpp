/*
 * One row of the drop-down list: a checkable, auto-exclusive button holding a left-aligned label.
 * Its background colour is animated towards the colour that state() picks and is painted as a
 * rounded rectangle. Clicks are re-emitted as chosen with the row's text, and toggling switches
 * the label's weight between 50 and 63.
 */
#include "frontend/primitives/box_menu_entry.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Primitives {

BoxMenuEntry::BoxMenuEntry(const QString& text, QSize size, QWidget* parent)
    : AnimatedButton(parent)
    , size(size)
    , label_(LabelBuilder()
                 .text(text)
                 .colorId(1)
                 .weight(50)
                 .pixelSize(HelmParams::scaled(14))
                 .alignment(Qt::AlignLeft)
                 .build())
{
    setCheckable(true);
    // Auto-exclusive buttons sharing a parent uncheck each other, so only one row in the list's
    // content widget stays checked.
    setAutoExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(HelmParams::scaled(8));
    layout->addWidget(label_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    setFixedSize(size);

    const HelmParams& theme = HelmParams::instance();
    // The keys match state(): 4 pressed blends in colour 14, 2 hovered blends in colour 13, and 0
    // is the plain background.
    addAnimation("background", 200,
                 {{4, blendColors(theme.color(0), theme.color(14))},
                  {2, blendColors(theme.color(0), theme.color(13))},
                  {0, theme.color(0)}});
    // Applies the current state's colour at once, so the first paint has a background without a
    // fade.
    applyStateImmediately();

    connect(this, &QAbstractButton::clicked, this, [this, text] { emit chosen(text); });
    // The chosen row reads demi-bold (63), and every other row returns to normal weight (50).
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        QFont font = label_->font();
        font.setWeight(checked ? 63 : 50);
        label_->setFont(font);
    });
}

QString BoxMenuEntry::text() const
{
    return label_->text();
}

Label* BoxMenuEntry::label() const
{
    return label_;
}

int BoxMenuEntry::state() const
{
    if (isDown()) {
        return 4;
    }
    return underMouse() ? 2 : 0;
}

QSize BoxMenuEntry::sizeHint() const
{
    return size;
}

QColor BoxMenuEntry::background() const
{
    return background_;
}

void BoxMenuEntry::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void BoxMenuEntry::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    const int radius = HelmParams::scaled(6);
    // The right-hand strip stays clear for the scroll bar.
    painter.drawRoundedRect(QRect(0, 0, width() - HelmParams::scaled(15), height()), radius, radius);
}

} // namespace Primitives
