/*
 * Stacks a PinEdit over an optional error label with no spacing or margins, and clears any shown
 * error as soon as the PIN text changes, so an error lasts only until the next edit.
 */
#include "frontend/primitives/dialog_pin_edit.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/pin_edit.h"

#include <QVBoxLayout>

namespace Primitives {

DialogPinEdit::DialogPinEdit(const QString& placeholder, bool withoutErrorLine, QWidget* parent)
    : QWidget(parent)
    , edit(new PinEdit(placeholder))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    // Without the error line, `error` stays null and setError only toggles the field's border.
    if (!withoutErrorLine) {
        layout->addSpacing(HelmParams::scaled(4));
        error = LabelBuilder().pixelSize(HelmParams::scaled(12)).weight(50).colorId(5).build();
        error->setContentsMargins(HelmParams::scaled(12), 0, 0, 0);
        layout->addWidget(error);
    }
    connect(edit, &PinEdit::textChanged, this, [this] {
        // Clears only when something is shown, so ordinary typing does not reset the label on each
        // keystroke.
        if (edit->hasError() || (error != nullptr && !error->text().isEmpty())) {
            setError(false, QString());
        }
    });
}

void DialogPinEdit::setError(bool on, const QString& text)
{
    edit->setError(on);
    if (error != nullptr) {
        error->setText(text);
    }
}

PinEdit* DialogPinEdit::pinEdit() const
{
    return edit;
}

Label* DialogPinEdit::errorLine() const
{
    return error;
}

} // namespace Primitives
