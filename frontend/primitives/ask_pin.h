// The PIN row of the PIN prompt as a standalone widget with plain signals,
// for use outside a dialog page.
#pragma once

#include <QString>
#include <QWidget>

namespace Primitives {

class DialogPinEdit;

class AskPin : public QWidget {
    Q_OBJECT
public:
    explicit AskPin(const QString& pinCaption, QWidget* parent = nullptr);

    // The PIN typed so far.
    QString text() const;
    // Red border and the text under the field until the next change.
    void setErrorText(const QString& text);

    DialogPinEdit* pinField() const;

signals:
    // Enter was pressed in the field.
    void returnPressed();
    // The user changed the text; `empty` tells whether the field is now empty.
    void textEdited(bool empty);

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogPinEdit* pinEdit;
};

} // namespace Primitives
