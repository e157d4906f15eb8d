// The page that asks for a PIN before a dialog may go on: the dialog's title
// and a prompt as header, one PIN field, "Close" and "Continue". It only
// collects the PIN and shows wrong-PIN errors; the dialog logs in.
#pragma once

#include "frontend/primitives/dialog_page.h"

#include <utility>

namespace Primitives {

class DialogPinEdit;
class TextButton;

class AskPinPage : public DialogPage {
    Q_OBJECT
public:
    // header: (title, prompt); pinCaption: the field's placeholder.
    AskPinPage(const std::pair<QString, QString>& header, const QString& pinCaption, QWidget* parent = nullptr);

    // The PIN typed so far.
    QString pin() const;

    DialogPinEdit* pinField() const;
    TextButton* continueButton() const;

signals:
    // The user asks to log in with the PIN typed ("Continue" or Enter with a
    // PIN in the field).
    void pinSubmitted();

public slots:
    // A wrong PIN: red border and "Bad PIN-code. N attempts left" until the
    // next change of the text. The PIN stays in the field.
    void onPinIncorrect(int leftAttempts);

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogPinEdit* pinEdit;
    TextButton* continue_;
};

} // namespace Primitives
