/*
 * A password-mode line edit with an eye button as a child widget, placed at the field's right end
 * on each resize and before each paint. setError stores the flag and rebuilds the style sheet.
 * That style sheet reserves room for the button with its right padding and turns the border to
 * colour id 5 on error.
 */
#include "frontend/primitives/pin_edit.h"

#include "frontend/primitives/dialog_pin_watch_button.h"
#include "frontend/primitives/helm_params.h"

namespace Primitives {

namespace {

// Marks the text as sensitive and turns off prediction and auto-uppercase.
constexpr Qt::InputMethodHints secretHints =
    Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

} // namespace

PinEdit::PinEdit(const QString& placeholder, QWidget* parent)
    : DialogLineEdit(placeholder, parent)
    , watchButton_(new DialogPinWatchButton(this))
{
    setEchoMode(QLineEdit::Password);
    // Gives the button its hinted size before it is first placed.
    watchButton_->adjustSize();
    // Also builds the first style sheet.
    setError(false);
    QFont font = this->font();
    font.setPixelSize(HelmParams::scaled(14));
    font.setWeight(50);
    setFont(font);
    connect(watchButton_, &DialogPinWatchButton::clicked, this, &PinEdit::onEyeClicked);
}

void PinEdit::onEyeClicked()
{
    setEchoMode(watchButton_->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    // Plain echo drops Qt's hints for secrets; the text is still a PIN.
    setInputMethodHints(inputMethodHints() | secretHints);
}

void PinEdit::setError(bool on)
{
    error = on;
    updateStyleSheet();
}

bool PinEdit::hasError() const
{
    return error;
}

DialogPinWatchButton* PinEdit::watchButton() const
{
    return watchButton_;
}

void PinEdit::updateStyleSheet()
{
    // Without an error the border takes the background colour, so it is invisible yet keeps its
    // width and the text does not shift.
    const QColor borderColour = error ? HelmParams::instance().color(5) : background();
    // The right padding is twice the button's hinted width, so the text stops short of the button.
    setStyleSheet(QStringLiteral("QLineEdit { padding-left:%1px;padding-right: %2px;background: %3;color: %4;"
                                 "border-width: %5px;border-radius: %6px;border-style: solid;"
                                 "border-color: %7;}")
                      .arg(HelmParams::scaled(12))
                      .arg(2 * watchButton_->sizeHint().width())
                      .arg(background().name(QColor::HexArgb))
                      .arg(HelmParams::instance().color(1).name(QColor::HexArgb))
                      .arg(HelmParams::scaled(1))
                      .arg(HelmParams::scaled(8))
                      .arg(borderColour.name(QColor::HexArgb)));
}

void PinEdit::placeWatchButton()
{
    // For example, a field 40 high with a button 24 high gives y = 8; x leaves a gap of 12 scaled
    // pixels to the right edge.
    watchButton_->move(width() - watchButton_->width() - HelmParams::scaled(12),
                       (height() - watchButton_->height()) / 2);
}

void PinEdit::resizeEvent(QResizeEvent* event)
{
    DialogLineEdit::resizeEvent(event);
    placeWatchButton();
}

void PinEdit::paintEvent(QPaintEvent* event)
{
    placeWatchButton();
    DialogLineEdit::paintEvent(event);
}

} // namespace Primitives
