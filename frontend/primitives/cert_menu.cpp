#include "frontend/primitives/cert_menu.h"

#include "frontend/primitives/cert_menu_entry.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace Primitives {

CertMenu::CertMenu(const std::vector<CertMenuEntry*>& entries, QWidget* parent)
    : QWidget(parent)
{
    const int margin = HelmParams::scaled(4);
    setContentsMargins(margin, margin, margin, margin);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    for (CertMenuEntry* entry : entries) {
        connect(entry, &QAbstractButton::clicked, this, &CertMenu::disappear);
        layout->addWidget(entry);
    }
    setAttribute(Qt::WA_TranslucentBackground);

    opacityAnimation = new QPropertyAnimation(this, "windowOpacity", this);
    opacityAnimation->setDuration(200);
    opacityAnimation->setStartValue(0.0);
    opacityAnimation->setEndValue(1.0);
    geometryAnimation = new QPropertyAnimation(this, "geometry", this);
    geometryAnimation->setDuration(200);

    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, HelmParams::instance().color(0));
    setPalette(palette);

    connect(geometryAnimation, &QAbstractAnimation::finished, this, [this] {
        if (!open) {
            hide();
        }
    });
    adjustSize();
}

bool CertMenu::isOpen() const
{
    return open;
}

void CertMenu::appear()
{
    open = true;
    QPoint point = QCursor::pos();
    const QRect desktop = QApplication::desktop()->geometry();
    if (point.x() + width() > desktop.right() - desktop.left()) {
        point.rx() -= width();
    }
    int slide = height() / 6;
    if (point.y() + height() + 20 > desktop.bottom() - desktop.top()) {
        point.ry() -= height();
        slide = -slide;
    }
    move(point);
    show();
    const QRect place = geometry();
    geometryAnimation->setStartValue(place.translated(0, slide));
    geometryAnimation->setEndValue(place);
    runAnimations(true);
}

void CertMenu::disappear()
{
    open = false;
    // Shown again so that a menu the window system hid still fades out.
    show();
    runAnimations(false);
}

void CertMenu::runAnimations(bool forward)
{
    const auto direction = forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    opacityAnimation->setDirection(direction);
    geometryAnimation->setDirection(direction);
    if (geometryAnimation->state() != QAbstractAnimation::Running) {
        opacityAnimation->start();
        geometryAnimation->start();
    }
}

void CertMenu::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The frame also cuts the corners away from the pop-up window itself.
    QPainter painter(this);
    paintRoundedFrame(painter, size(), this, 6);
}

void CertMenu::hideEvent(QHideEvent* event)
{
    if (open) {
        disappear();
    }
    QWidget::hideEvent(event);
}

} // namespace Primitives
