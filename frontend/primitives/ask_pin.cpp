/*
 * Wraps a DialogPinEdit in the page margins and turns the inner PinEdit's signals into this
 * widget's own. Focus goes to the field each time the widget is shown.
 */
#include "frontend/primitives/ask_pin.h"

#include "frontend/primitives/dialog_page.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/pin_edit.h"

#include <QVBoxLayout>

namespace Primitives {

AskPin::AskPin(const QString& pinCaption, QWidget* parent)
    : QWidget(parent)
    , pinEdit(new DialogPinEdit(pinCaption, false))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(DialogPage::pageContentMargins());
    layout->setSpacing(0);
    layout->addWidget(pinEdit);
    layout->addStretch(1);

    PinEdit* field = pinEdit->pinEdit();
    connect(field, &PinEdit::returnPressed, this, &AskPin::returnPressed);
    // Only whether the text is empty is passed on; typing the first digit, for example, emits
    // false.
    connect(field, &PinEdit::textEdited, this, [this](const QString& text) { emit textEdited(text.isEmpty()); });
}

QString AskPin::text() const
{
    return pinEdit->pinEdit()->text();
}

void AskPin::setErrorText(const QString& text)
{
    pinEdit->setError(true, text);
}

DialogPinEdit* AskPin::pinField() const
{
    return pinEdit;
}

void AskPin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is set after the base handling and on every show, so the field is ready for typing.
    pinEdit->pinEdit()->setFocus();
}

} // namespace Primitives
