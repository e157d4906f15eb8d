/*
 * Builds and animates the drop-down list. The constructor puts one BoxMenuEntry per text inside a
 * scroll area. Each entry's click closes the list, and its chosen signal is forwarded as
 * entryChosen. appear places the popup under the parent's bottom-right corner and runs the fade
 * and slide forward. disappear runs them backward, and the slide's finished handler hides the
 * window only once shown is false. hideEvent sends a hide from outside, such as a click elsewhere
 * closing the Qt::Popup, through disappear, so the flag, the animation and the disappeared signal
 * stay in step.
 */
#include "frontend/primitives/box_menu.h"

#include "frontend/primitives/box_menu_entry.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/scroll_area.h"
#include "frontend/primitives/text_utils.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace Primitives {

BoxMenu::BoxMenu(const QStringList& entries, QSize size, QWidget* parent)
    : QWidget(parent)
    , fade(new QPropertyAnimation(this, "windowOpacity", this))
    , slide(new QPropertyAnimation(this, "geometry", this))
{
    // One margin frames the list on every side, and each entry is two margins narrower than the
    // list so it fits inside the frame.
    const int margin = HelmParams::scaled(4);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(margin, margin, margin, margin);
    setFixedWidth(size.width());

    auto* area = new ScrollArea();
    area->setScrollBarMargin(4);
    area->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    area->setFixedWidth(size.width());
    auto* content = new QWidget();
    entriesLayout = new QVBoxLayout(content);
    entriesLayout->setSpacing(0);
    entriesLayout->setContentsMargins(0, 0, 0, 0);
    for (const QString& text : entries) {
        // For example, a list 200 wide with a margin of 4 gives entries 192 wide, each as tall as
        // size.height().
        auto* entry = new BoxMenuEntry(text, QSize(size.width() - 2 * margin, size.height()));
        // The count is zero only before the first entry is added, so only the first entry starts
        // checked.
        if (entriesLayout->count() == 0) {
            entry->toggle();
        }
        // A click both closes the list and, through the entry's chosen signal, reports the text.
        connect(entry, &QAbstractButton::clicked, this, &BoxMenu::disappear);
        connect(entry, &BoxMenuEntry::chosen, this, &BoxMenu::entryChosen);
        entriesLayout->addWidget(entry);
    }
    area->setWidget(content);
    layout->addWidget(area);
    // At most five rows set the height, and more entries scroll. For example, 3 entries 30 high
    // with margin 4 give 98; 8 entries give 5*30+8 = 158.
    setFixedHeight(int(std::min<qsizetype>(entries.size(), 5)) * size.height() + 2 * margin);

    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, HelmParams::instance().color(0));
    setPalette(palette);

    // Both animations last 200 ms, so the fade and the slide end together. The slide's positions
    // are set in appear, because they depend on where the list is placed.
    for (QPropertyAnimation* animation : {fade, slide}) {
        animation->setDuration(200);
    }
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // A forward run ends with shown true, so the list stays. A backward run ends after disappear,
    // so the window is hidden.
    connect(slide, &QAbstractAnimation::finished, this, [this] {
        if (!shown) {
            hide();
        }
    });
}

void BoxMenu::select(const QString& text)
{
    // Only the first entry with this text counts. Emitting chosen here reports the text through
    // entryChosen, while disappear, which is tied to clicked, does not run.
    for (BoxMenuEntry* entry : entries()) {
        if (entry->text() == text) {
            // An auto-exclusive entry that is checked stays checked.
            entry->toggle();
            emit entry->chosen(text);
            return;
        }
    }
}

QList<BoxMenuEntry*> BoxMenu::entries() const
{
    QList<BoxMenuEntry*> found;
    // qobject_cast gives null for any layout item that is not a BoxMenuEntry, so such items are
    // skipped.
    for (int i = 0; i < entriesLayout->count(); ++i) {
        if (auto* entry = qobject_cast<BoxMenuEntry*>(entriesLayout->itemAt(i)->widget())) {
            found.append(entry);
        }
    }
    return found;
}

bool BoxMenu::isShown() const
{
    return shown;
}

void BoxMenu::appear()
{
    shown = true;
    // The list is placed relative to its parent widget, so it must have one. Its right edge lines
    // up with the parent's bottom-right pixel.
    QWidget* button = parentWidget();
    const QPoint corner = button->mapToGlobal(QPoint(button->width() - 1, button->height() - 1));
    // For example, with that corner at (500,300), a width of 200 and a gap of 8, the top-left is
    // (300,308).
    move(corner.x() - width(), corner.y() + HelmParams::scaled(8));
    show();
    // The geometry is read after show, so the slide ends at the real placed rectangle. It starts
    // one sixth of the height lower, so the list slides up.
    const QRect place = geometry();
    slide->setStartValue(place.translated(0, place.height() / 6));
    slide->setEndValue(place);
    runAnimations(true);
}

void BoxMenu::disappear()
{
    shown = false;
    // Shown again so that a list the window system hid still fades out.
    show();
    runAnimations(false);
    emit disappeared();
}

void BoxMenu::runAnimations(bool forward)
{
    const auto direction = forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    fade->setDirection(direction);
    slide->setDirection(direction);
    // If the slide is still running, for example when the list is closed while opening, only the
    // direction changes. The animation then reverses from where it is instead of restarting.
    if (slide->state() != QAbstractAnimation::Running) {
        fade->start();
        slide->start();
    }
}

void BoxMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRoundedFrame(painter, size(), this, 6);
}

void BoxMenu::hideEvent(QHideEvent* event)
{
    // After disappear, shown is false, so the hide triggered by the finished handler does not loop
    // back into disappear.
    if (shown) {
        disappear();
    }
    QWidget::hideEvent(event);
}

} // namespace Primitives
