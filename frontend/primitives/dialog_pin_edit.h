// A PIN field with an optional red error line under it. The page sets the
// error; the next change of the text clears it.
#pragma once

#include <QString>
#include <QWidget>

namespace Primitives {

class Label;
class PinEdit;

class DialogPinEdit : public QWidget {
public:
    DialogPinEdit(const QString& placeholder, bool withoutErrorLine, QWidget* parent = nullptr);

    // The red border, and the text under the field when there is an error line.
    void setError(bool error, const QString& text);

    // The field itself: its text, focus and signals.
    PinEdit* pinEdit() const;
    // Null when made without an error line.
    Label* errorLine() const;

private:
    PinEdit* edit;
    Label* error = nullptr;
};

} // namespace Primitives
