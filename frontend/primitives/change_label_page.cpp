/*
 * A dialog page with one line edit for the new name and Close and Change buttons. Pressing Return
 * in the field or clicking Change both emit changePressed, and the receiver reads the entered text
 * through label().
 */
#include "frontend/primitives/change_label_page.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/text_button.h"

#include <QVBoxLayout>

namespace Primitives {

ChangeLabelPage::ChangeLabelPage(const QString& title, QWidget* parent)
    : DialogPage({title, QString()}, parent)
    , nameEdit(new DialogLineEdit(translateToQString("Enter new Zorvana name")))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(pageContentMargins());
    layout->setSpacing(0);
    layout->addWidget(nameEdit);
    layout->addStretch(1);
    // Return in the field acts the same as clicking Change.
    connect(nameEdit, &DialogLineEdit::returnPressed, this, &ChangeLabelPage::changePressed);

    setContent(content);
    addCloseButton(translateToQString("Close"));
    connect(addButton(translateToQString("Change")), &TextButton::clicked, this, &ChangeLabelPage::changePressed);
}

QString ChangeLabelPage::label() const
{
    return nameEdit->text();
}

void ChangeLabelPage::showEvent(QShowEvent* event)
{
    DialogPage::showEvent(event);
    // Focus is set after the base show, so each time the page appears, typing goes straight into
    // the field.
    nameEdit->setFocus(Qt::OtherFocusReason);
}

} // namespace Primitives
