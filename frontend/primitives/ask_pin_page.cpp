/*
 * Builds the PIN page on DialogPage: a top-centred content widget holding the PIN field, then
 * Close and a Continue button that stays disabled while the field is empty. Continue and Enter
 * both lead to pinSubmitted, and onPinIncorrect writes errors back into the field.
 */
#include "frontend/primitives/ask_pin_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace Primitives {

AskPinPage::AskPinPage(const std::pair<QString, QString>& header, const QString& pinCaption, QWidget* parent)
    : DialogPage(header, parent)
    , pinEdit(new DialogPinEdit(pinCaption, false))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(pageContentMargins());
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(pinEdit);
    layout->addStretch(1);
    setContent(content);

    addCloseButton(translateToQString("Close"));
    continue_ = addButton(translateToQString("Continue"));
    // Starts disabled because the field starts empty; only the textEdited connection below enables
    // it.
    continue_->setEnabled(false);

    PinEdit* field = pinEdit->pinEdit();
    connect(field, &PinEdit::textEdited, continue_,
            [this](const QString& text) { continue_->setEnabled(!text.isEmpty()); });
    connect(continue_, &TextButton::clicked, this, &AskPinPage::pinSubmitted);
    // Enter passes the same enabled check as the button, so an empty field never submits.
    connect(field, &PinEdit::returnPressed, this, [this] {
        if (continue_->isEnabled()) {
            emit pinSubmitted();
        }
    });
}

QString AskPinPage::pin() const
{
    return pinEdit->pinEdit()->text();
}

DialogPinEdit* AskPinPage::pinField() const
{
    return pinEdit;
}

TextButton* AskPinPage::continueButton() const
{
    return continue_;
}

void AskPinPage::onPinIncorrect(int leftAttempts)
{
    // Negative counts are clamped to 0 before the unsigned conversion; the count also picks the
    // plural form, so 3 gets the catalogue's form for 3.
    const auto attempts = static_cast<std::uint32_t>(std::max(0, leftAttempts));
    pinEdit->setError(true, formatToQString("Bad PIN-code. {1} attempts left", attempts));
}

void AskPinPage::showEvent(QShowEvent* event)
{
    DialogPage::showEvent(event);
    pinEdit->pinEdit()->setFocus(Qt::OtherFocusReason);
}

} // namespace Primitives
