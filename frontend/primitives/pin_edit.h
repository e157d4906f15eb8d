// A DialogLineEdit for secrets: the text is masked until the eye button
// inside the field's right end is checked, and the field can show an error
// (red border). The text is never put into a tooltip or an accessible name,
// and input methods are asked not to learn it even while it is shown.
#pragma once

#include "frontend/primitives/dialog_line_edit.h"

namespace Primitives {

class DialogPinWatchButton;

class PinEdit : public DialogLineEdit {
    Q_OBJECT
public:
    explicit PinEdit(const QString& placeholder, QWidget* parent = nullptr);

    void setError(bool error);
    bool hasError() const;
    DialogPinWatchButton* watchButton() const;

public slots:
    // Shows the PIN while the eye button is checked, masks it otherwise.
    void onEyeClicked();

protected:
    void updateStyleSheet() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeWatchButton();

    DialogPinWatchButton* watchButton_;
    bool error = false;
};

} // namespace Primitives
