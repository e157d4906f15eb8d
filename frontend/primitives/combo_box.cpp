/*
 * Draws and drives the drop-down. The constructor fixes the size from the kind, creates the
 * BoxMenu sized from the button, registers per-state animations for the face, outline, text colour
 * and arrow, and wires up the menu. Because the button is checkable, a click checks it and opens
 * the list; the list disappearing unchecks it, and a chosen entry sets the text and emits
 * textChanged. paintEvent draws the rounded face, the text and the turned arrow, then masks the
 * widget to the rounded outline.
 */
#include "frontend/primitives/combo_box.h"

#include "frontend/primitives/box_menu.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"

#include <QBitmap>
#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace Primitives {

namespace {

// These sizes are unscaled; any other kind gets a default, invalid QSize, which the constructor
// treats as no fixed size.
QSize sizeOfKind(int kind)
{
    switch (kind) {
    case 0:
        return {48, 32};
    case 1:
        return {141, 32};
    case 2:
        return {304, 40};
    case 3:
        return {336, 40};
    default:
        return {};
    }
}

} // namespace

ComboBox::ComboBox(const QStringList& entries, int sizeKind, QWidget* parent)
    : AnimatedButton(parent)
    , text_(entries.isEmpty() ? QString() : entries.first())
    , sizeKind(sizeKind)
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    const QSize kindSize = sizeOfKind(sizeKind);
    if (kindSize.isValid()) {
        setFixedSize(HelmParams::scaled(kindSize.width()), HelmParams::scaled(kindSize.height()));
    }
    loadArrow();
    // The list takes its size from the button at this point, so the fixed size must be set before
    // it; the list is 4 scaled units wider than the button.
    list = new BoxMenu(entries, QSize(width() + HelmParams::scaled(4), height()), this);

    const HelmParams& theme = HelmParams::instance();
    const QColor face = theme.color(23);
    addAnimation("background", 200,
                 {{8, theme.color(24)},
                  {4, blendColors(face, theme.color(14))},
                  {2, blendColors(face, theme.color(13))},
                  {1, theme.color(0)},
                  {0, face}});
    addAnimation("border", 200,
                 {{8, theme.color(11)}, {4, theme.color(11)}, {2, theme.color(11)}, {1, theme.color(16)},
                  {0, theme.color(11)}});
    addAnimation("textColor", 200, {{8, theme.color(3)}, {0, theme.color(1)}});
    // The keys are the values returned by state(); the arrow turns to -180 only in state 1, while
    // the list is open.
    addAnimation("arrowAngle", 200, {{8, 0.0}, {4, 0.0}, {2, 0.0}, {1, -180.0}, {0, 0.0}});
    applyStateImmediately();

    QFont font(theme.fontFamily());
    font.setPixelSize(HelmParams::scaled(14));
    font.setWeight(50);
    setFont(font);

    // A click toggles the checked state before this runs, so the list opens only on a click that
    // checks the button.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (isChecked()) {
            list->appear();
        }
    });
    // Unchecking when the list disappears moves state() away from 1, which turns the arrow back.
    connect(list, &BoxMenu::disappeared, this, [this] { QAbstractButton::setChecked(false); });
    connect(list, &BoxMenu::entryChosen, this, &ComboBox::entryChosen);
}

void ComboBox::select(const QString& text)
{
    list->select(text);
}

QString ComboBox::currentText() const
{
    return text_;
}

BoxMenu* ComboBox::menu() const
{
    return list;
}

int ComboBox::state() const
{
    if (!isEnabled()) {
        return 8;
    }
    if (isChecked()) {
        return 1;
    }
    if (isDown()) {
        return 4;
    }
    return underMouse() ? 2 : 0;
}

void ComboBox::entryChosen(const QString& text)
{
    text_ = text;
    emit textChanged(text);
}

QColor ComboBox::background() const
{
    return background_;
}

void ComboBox::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

QColor ComboBox::border() const
{
    return border_;
}

void ComboBox::setBorder(const QColor& colour)
{
    border_ = colour;
    update();
}

QColor ComboBox::textColor() const
{
    return textColor_;
}

void ComboBox::setTextColor(const QColor& colour)
{
    textColor_ = colour;
    update();
}

double ComboBox::arrowAngle() const
{
    return arrowAngle_;
}

void ComboBox::setArrowAngle(double degrees)
{
    arrowAngle_ = degrees;
    update();
}

void ComboBox::loadArrow()
{
    const int side = HelmParams::scaled(16);
    arrow = QIcon(isEnabled() ? ":images/combobox_arrow" : ":images/combobox_arrow_grey")
                .pixmap(QSize(side, side), QIcon::Normal, QIcon::Off);
}

void ComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline starts one unit in from the top and left so that the 2-pixel stroke is not cut
    // off at those edges.
    const int one = HelmParams::scaled(1);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(one, one, width() - one, height() - one), HelmParams::scaled(6),
                           HelmParams::scaled(6));
    painter.fillPath(outline, background_);
    painter.strokePath(outline, QPen(QBrush(border_), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    // Two to four digits in the narrow box are pulled left to stay clear of
    // the arrow.
    int textX = 12;
    if (sizeKind == 0 && text_.size() > 1) {
        // Example: 2 characters start at 8, 3 characters at 4 and 4 characters at 0, against 12
        // otherwise.
        textX = 16 - 4 * int(text_.size());
    }
    painter.setFont(font());
    painter.setPen(textColor_);
    // The baseline sits half the pixel size below the middle, which roughly centres the text
    // vertically.
    painter.drawText(HelmParams::scaled(textX), height() / 2 + font().pixelSize() / 2, text_);

    const int side = HelmParams::scaled(16);
    // Centres the 16-unit arrow vertically: (32 - 16) / 2 = 8 for the 32-high kinds and (40 - 16)
    // / 2 = 12 for the 40-high ones.
    const int arrowY = HelmParams::scaled(sizeKind == 0 || sizeKind == 1 ? 8 : 12);
    const QPixmap turned = arrow.transformed(QTransform().rotate(arrowAngle_), Qt::FastTransformation);
    painter.drawPixmap(QRect(width() - HelmParams::scaled(24), arrowY, side, side), turned);

    // Clears everything outside the rounded outline from the widget's mask, so the corners neither
    // draw nor receive mouse clicks.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter maskPainter(&mask);
    maskPainter.fillPath(outline, Qt::color1);
    maskPainter.end();
    setMask(mask);
}

void ComboBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Reloads the arrow so that a disabled box shows the grey icon and an enabled one shows
        // the normal icon.
        loadArrow();
    }
    AnimatedButton::changeEvent(event);
}

} // namespace Primitives
