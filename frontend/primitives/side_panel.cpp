/*
 * Slides a fixed-width panel in from and out to the right edge of its parent by animating its
 * geometry. An event filter on the parent turns outside presses and Escape into close requests and
 * keeps the panel against the right edge when the parent moves or resizes. During either slide the
 * panel blocks its own signals and lets mouse events through; a one-shot finished handler undoes
 * both.
 */
#include "frontend/primitives/side_panel.h"

#include "frontend/primitives/helm_params.h"

#include <QKeyEvent>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <memory>

namespace Primitives {

namespace {

constexpr int slideMs = 500;

} // namespace

SidePanel::SidePanel(QWidget* parent)
    : QWidget(parent)
    , panelWidth(HelmParams::scaled(384))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedWidth(panelWidth);
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
    slide = new QPropertyAnimation(this, "geometry", this);
    slide->setDuration(slideMs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    hide();
}

void SidePanel::setWidget(QWidget* widget)
{
    // Only one widget is hosted, at index 0. The old one is deleted later so it can finish any
    // event it is still handling, while its layout item is deleted at once.
    if (QLayoutItem* old = layout()->takeAt(0)) {
        if (QWidget* hosted = old->widget()) {
            hosted->deleteLater();
        }
        delete old;
    }
    layout()->addWidget(widget);
    widget->setVisible(true);
}

QPropertyAnimation* SidePanel::slideAnimation() const
{
    return slide;
}

void SidePanel::updateSlideGeometry()
{
    const QWidget* parent = parentWidget();
    const int parentWidth = parent != nullptr ? parent->width() : width();
    const int parentHeight = parent != nullptr ? parent->height() : height();
    // Start is a zero-wide strip at the right edge and end is the full panel flush right. A parent
    // 1024 wide with a 384-pixel panel slides from (1024, 0, 0, h) to (640, 0, 384, h). Both are
    // recomputed on each slide, so the parent's current size is used.
    slide->setStartValue(QRect(parentWidth, 0, 0, parentHeight));
    slide->setEndValue(QRect(parentWidth - panelWidth, 0, panelWidth, parentHeight));
}

void SidePanel::showPanel()
{
    show();
    blockSignals(true);
    updateSlideGeometry();
    setFocus(Qt::OtherFocusReason);
    setVisible(true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);

    // The connection is kept in a shared pointer so the handler can disconnect itself after the
    // first finish; left connected, it would also run at the end of every later slide.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(slide, &QAbstractAnimation::finished, this, [this, connection] {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        disconnect(*connection);
        blockSignals(false);
    });
    slide->setEasingCurve(QEasingCurve::OutQuint);
    slide->setDirection(QAbstractAnimation::Forward);
    slide->start();
}

void SidePanel::hidePanel(std::function<void()> onHidden)
{
    blockSignals(true);
    if (!isVisible()) {
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    updateSlideGeometry();

    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(slide, &QAbstractAnimation::finished, this, [this, connection, onHidden] {
        hide();
        disconnect(*connection);
        blockSignals(false);
        if (onHidden) {
            onHidden();
        }
    });
    slide->setEasingCurve(QEasingCurve::InQuint);
    // Running backward takes the geometry from the full panel back to the zero-wide strip, so show
    // and hide share one pair of end values.
    slide->setDirection(QAbstractAnimation::Backward);
    slide->start();
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The press point is in the parent's coordinates, the same ones geometry() uses, so
            // the two compare directly. While signals are blocked during a slide, these requests
            // are not delivered.
            const QPoint at = static_cast<QMouseEvent*>(event)->localPos().toPoint();
            if (!geometry().contains(at)) {
                emit closePanelRequested();
            }
            break;
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                emit closePanelRequested();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible()) {
                const QWidget* parent = parentWidget();
                // The width comes from the slide's current value, so a resize mid-slide keeps the
                // partial width. A parent resized to 1200 with the panel fully shown puts it at x
                // 816.
                const int panel = slide->currentValue().toRect().width();
                setGeometry(QRect(parent->width() - panel, 0, panel, parent->height()));
            }
            break;
        default:
            break;
        }
    }
    // The base filter does not swallow the event, so the parent still gets every event it watched.
    return QWidget::eventFilter(watched, event);
}

} // namespace Primitives
