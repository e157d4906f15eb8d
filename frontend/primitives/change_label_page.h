// The page of the token label dialog: one field for the new name. The page
// neither checks nor limits the text; the dialog reads it with label().
#pragma once

#include "frontend/primitives/dialog_page.h"

namespace Primitives {

class DialogLineEdit;

class ChangeLabelPage : public DialogPage {
    Q_OBJECT
public:
    explicit ChangeLabelPage(const QString& title, QWidget* parent = nullptr);

    // The name as typed: empty allowed, blanks kept.
    QString label() const;
    DialogLineEdit* nameField() const { return nameEdit; }

signals:
    // The user asks to set the name ("Change", or Enter in the field).
    void changePressed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogLineEdit* nameEdit;
};

} // namespace Primitives
