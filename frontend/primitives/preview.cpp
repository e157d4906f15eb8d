/*
 * Builds the no-token screen: a picture, a title and a two-line hint, centred inside an inner
 * widget. It also registers one fade for showing and one for hiding with its AnimatedWidget base.
 * Both fades drive the same opacity effect.
 */
#include "frontend/primitives/preview.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/opacity_animation.h"

#include <QGraphicsOpacityEffect>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// Length of each fade in milliseconds. With the key value at 0.5, the visible change takes only
// the last 200 of them (show) or the first 200 (hide).
constexpr int fadeMs = 400;

} // namespace

Preview::Preview(QWidget* parent)
    : AnimatedWidget(parent)
    , content(new QWidget())
{
    // The outer layout has no margins, so the inner widget fills the preview exactly.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(content);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);

    auto* picture = new QSvgWidget(QStringLiteral(":/images/preview"));
    picture->setFixedSize(HelmParams::scaled(257), HelmParams::scaled(160));
    Label* title = LabelBuilder()
                       .text(translateToQString("Token not found"))
                       .colorId(1)
                       .pixelSize(HelmParams::scaled(16))
                       .weight(63)
                       .alignment(Qt::AlignCenter)
                       .build();
    title->setFixedHeight(HelmParams::scaled(24));
    Label* hint = LabelBuilder()
                      .text(translateToQString("Connect Zorvana to any USB-port\n"
                                               "Detection of token will be started automatically"))
                      .colorId(2)
                      .pixelSize(HelmParams::scaled(14))
                      .alignment(Qt::AlignCenter)
                      .build();

    // Equal stretches above and below keep the group vertically centred at any height.
    layout->addStretch(0);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(HelmParams::scaled(24));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addStretch(0);

    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    // Invisible for the first half of a show, gone after the first half of a hide.
    auto* effect = new QGraphicsOpacityEffect(this);
    auto* bringIn = new OpacityAnimation(effect, this, 0.0, 1.0, fadeMs, true);
    bringIn->setKeyValueAt(0.5, 0.0);
    auto* takeOut = new OpacityAnimation(effect, this, 1.0, 0.0, fadeMs, true);
    takeOut->setKeyValueAt(0.5, 0.0);
    addAnimation(Show, bringIn);
    addAnimation(Hide, takeOut);
}

QSize Preview::minimumSizeHint() const
{
    // Asks for at least 1024 by 552 pixels at scale 1, scaled like every other size here.
    return {HelmParams::scaled(1024), HelmParams::scaled(552)};
}

} // namespace Primitives
