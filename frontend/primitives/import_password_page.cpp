/*
 * A dialog page with a subtitle, a single PinEdit for the container password, and Close and
 * Continue buttons. Continue wraps the field's current text in Utils::SecretText and emits it
 * through continuePressed. The page does not clear the field afterwards.
 */
#include "frontend/primitives/import_password_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"

#include <QVBoxLayout>

namespace Primitives {

ImportPasswordPage::ImportPasswordPage(const QString& title, QWidget* parent)
    : DialogPage({title, translateToQString("Container password is required\nto import object on Zorvana")}, parent)
    , password(new PinEdit(translateToQString("Enter container password")))
{
    // For queued connections and signal spies.
    static const int secretTextType = qRegisterMetaType<Utils::SecretText>("Utils::SecretText");
    // The static runs the registration once per process, however many pages are made.
    Q_UNUSED(secretTextType)
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setContentsMargins(pageContentMargins());
    layout->setSpacing(0);
    layout->addWidget(password);
    layout->addStretch(1);
    setContent(content);

    addCloseButton(translateToQString("Close"));
    // The text is read at the moment of the click, so the signal carries whatever the field holds
    // then.
    connect(addButton(translateToQString("Continue")), &TextButton::clicked, this,
            [this] { emit continuePressed(Utils::SecretText(password->text())); });
}

PinEdit* ImportPasswordPage::passwordField() const
{
    return password;
}

} // namespace Primitives
