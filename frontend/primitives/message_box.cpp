/*
 * Builds a fixed-size notice card in a vertical layout: a centred warning icon, a bold
 * word-wrapped title, a regular word-wrapped text, and a horizontal row that receives buttons
 * later. Callers add buttons through addButton and addCloseButton, which both go through
 * appendButton and so get the same size policy handling and placement. The card paints its own
 * rounded frame and moves to the centre of its parent each time it is shown.
 */
#include "frontend/primitives/message_box.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// Card size, inner margin and corner radius in unscaled pixels. The size and margin go through
// HelmParams::scaled before use; the radius is passed to paintRoundedFrame as it is.
constexpr int boxWidth = 368;
constexpr int boxHeight = 236;
constexpr int margin = 24;
constexpr int radius = 16;

} // namespace

MessageBox::MessageBox(QWidget* parent, const QString& text, const QString& title)
    : QWidget(parent)
{
    setFixedSize(HelmParams::scaled(boxWidth), HelmParams::scaled(boxHeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowModality(Qt::ApplicationModal);
    // With a translucent background, no square background is filled behind the rounded frame drawn
    // in paintEvent.
    setAttribute(Qt::WA_TranslucentBackground);

    auto* layout = new QVBoxLayout(this);
    const int m = HelmParams::scaled(margin);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(0);

    auto* icon = new QSvgWidget(QStringLiteral(":/images/warning_circle"));
    icon->setFixedSize(HelmParams::scaled(48), HelmParams::scaled(48));
    layout->addWidget(icon, 0, Qt::AlignCenter);
    layout->addSpacing(HelmParams::scaled(12));

    layout->addWidget(LabelBuilder()
                          .text(title)
                          .colorId(1)
                          .alignment(Qt::AlignCenter)
                          .pixelSize(HelmParams::scaled(16))
                          .weight(63)
                          .wordWrap(true)
                          .build(),
                      0, Qt::AlignCenter);
    layout->addWidget(LabelBuilder()
                          .text(text)
                          .colorId(2)
                          .alignment(Qt::AlignCenter)
                          .pixelSize(HelmParams::scaled(14))
                          .weight(50)
                          .wordWrap(true)
                          .build(),
                      0, Qt::AlignCenter);
    layout->addSpacing(HelmParams::scaled(24));

    // The row starts empty and is kept as a member, so buttons added after construction appear
    // under the text. Once added, it belongs to the outer layout.
    buttonRow = new QHBoxLayout();
    buttonRow->setAlignment(Qt::AlignCenter);
    buttonRow->setSpacing(HelmParams::scaled(8));
    buttonRow->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttonRow);
}

// The button is created without a parent. Adding it to the row's layout reparents it to the box,
// so it is deleted with the box.
TextButton* MessageBox::appendButton(TextButton::ButtonType type, const QString& text, ButtonPolicy policy)
{
    auto* button = new TextButton(type, text);
    button->setSizePolicy(policy.first, policy.second);
    buttonRow->addWidget(button);
    return button;
}

TextButton* MessageBox::addButton(const QString& text, ButtonPolicy policy)
{
    return appendButton(TextButton::Primary, text, policy);
}

TextButton* MessageBox::addCloseButton(const QString& text, ButtonPolicy policy)
{
    TextButton* button = appendButton(TextButton::Secondary, text, policy);
    // A click is re-emitted as closeMessageBox. The box stays shown, so the owner must hide or
    // delete it.
    connect(button, &QAbstractButton::clicked, this, &MessageBox::closeMessageBox);
    return button;
}

void MessageBox::paintEvent(QPaintEvent* event)
{
    // The base paint runs first and the frame is drawn over it.
    QWidget::paintEvent(event);
    QPainter painter(this);
    paintRoundedFrame(painter, size(), this, radius);
}

void MessageBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The position is recomputed on every show, so a parent resized between shows still gets a
    // centred box. For a box 368 wide in a parent 800 wide, x is 799/2 = 399 minus 184, which is
    // 215. Without a parent, the position is left as it is.
    if (const QWidget* parent = parentWidget()) {
        move((parent->width() - 1) / 2 - width() / 2, (parent->height() - 1) / 2 - height() / 2);
    }
}

} // namespace Primitives
