#include "frontend/primitives/copy_button_without_text.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/tool_tip.h"

#include <QHBoxLayout>
#include <QSvgWidget>
#include <QTimer>

namespace Primitives {

namespace {

const char* pictureOf(int iconKind)
{
    switch (iconKind) {
    case 0:
        return ":/images/copy_inline";
    case 1:
        return ":/images/copy_light";
    default:
        return nullptr;
    }
}

} // namespace

CopyButtonWithoutText::CopyButtonWithoutText(QWidget* parent, int iconKind)
    : AbstractButton(parent)
    , tip(new ToolTip(translateToQString("Copied"), this, 400, 1))
    , timer(new QTimer(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* icon = new QSvgWidget();
    if (const char* picture = pictureOf(iconKind)) {
        icon->load(QString(picture));
    }
    icon->setFixedSize(HelmParams::scaled(20), HelmParams::scaled(20));
    layout->addWidget(icon);

    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this] {
        if (tip) {
            tip->hideToolTip();
        }
    });
}

CopyButtonWithoutText::~CopyButtonWithoutText()
{
    if (tip) {
        tip->deleteLater();
    }
}

ToolTip* CopyButtonWithoutText::toolTip() const
{
    return tip;
}

QTimer* CopyButtonWithoutText::hideTimer() const
{
    return timer;
}

void CopyButtonWithoutText::mousePressEvent(QMouseEvent* event)
{
    timer->stop();
    if (tip) {
        tip->showToolTip(-12);
    }
    timer->start(1400);
    AbstractButton::mousePressEvent(event);
}

void CopyButtonWithoutText::paintEvent(QPaintEvent*)
{
}

} // namespace Primitives
