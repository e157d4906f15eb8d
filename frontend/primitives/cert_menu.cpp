/*
 * The action menu for a certificate or key pair. The constructor stacks the entries, makes each
 * click close the menu, and prepares a 200 ms fade and slide. appear places the window at the
 * pointer, flipping left or up near the desktop edges, and runs both animations forward. disappear
 * runs them backward, and the slide's finished handler hides the window once open is false.
 * paintEvent draws the rounded frame and masks the window to the same shape, and hideEvent sends a
 * hide from outside through disappear.
 */
#include "frontend/primitives/cert_menu.h"

#include "frontend/primitives/cert_menu_entry.h"
#include "frontend/primitives/helm_params.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QDesktopWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace Primitives {

CertMenu::CertMenu(const std::vector<CertMenuEntry*>& entries, QWidget* parent)
    : QWidget(parent)
{
    const int margin = HelmParams::scaled(4);
    // The margins sit on the widget rather than the layout, so the entries stay inside the painted
    // frame.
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
    // The size is settled here, so the width() and height() that appear uses for placement already
    // fit the entries.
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
    // The check compares against the desktop's width. For example, on a 1920 wide desktop, right
    // minus left is 1919. With the pointer at x 1800 and a menu 182 wide, 1982 is more than 1919,
    // so the menu opens to the left at 1618.
    if (point.x() + width() > desktop.right() - desktop.left()) {
        point.rx() -= width();
    }
    int slide = height() / 6;
    // Keeps 20 pixels of room below. When the menu opens above the pointer, the slide offset is
    // negative, so it slides down into place instead of up.
    if (point.y() + height() + 20 > desktop.bottom() - desktop.top()) {
        point.ry() -= height();
        slide = -slide;
    }
    move(point);
    show();
    // The geometry is read after show, so the slide ends exactly where the menu was moved.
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
    // A close during opening, or the reverse, only flips the running animations instead of
    // restarting them.
    if (geometryAnimation->state() != QAbstractAnimation::Running) {
        opacityAnimation->start();
        geometryAnimation->start();
    }
}

void CertMenu::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Along pixel centres and inside the last row and column, so the whole
    // outline shows one crisp pixel wide.
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 6, 6);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, HelmParams::instance().color(0));
    painter.setPen(QPen(HelmParams::instance().color(11), 1));
    painter.drawPath(path);

    // The pop-up window itself loses its corners.
    QBitmap mask(size());
    // Clear bits are cut from the window, and only the rounded path filled with color1 remains.
    mask.fill(Qt::color0);
    QPainter maskPainter(&mask);
    maskPainter.setRenderHint(QPainter::Antialiasing);
    maskPainter.fillPath(path, Qt::color1);
    maskPainter.end();
    setMask(mask);
}

void CertMenu::hideEvent(QHideEvent* event)
{
    // The hide that the finished handler makes after disappear has open false, so it does not
    // re-enter.
    if (open) {
        disappear();
    }
    QWidget::hideEvent(event);
}

} // namespace Primitives
