// The in-window notice: a fixed-size white rounded card with a warning icon, a
// bold title, a text and a row of buttons, centred over its parent when shown.
// It only shows and reports: its close button emits closeMessageBox and the
// owner removes it; other buttons are connected by the caller.
#pragma once

#include "frontend/primitives/text_button.h"

#include <QSizePolicy>
#include <QWidget>

#include <utility>

class QHBoxLayout;

namespace Primitives {

class MessageBox : public QWidget {
    Q_OBJECT
public:
    // {horizontal, vertical} size policy of a button.
    using ButtonPolicy = std::pair<QSizePolicy::Policy, QSizePolicy::Policy>;

    // Title and text are shown as plain text.
    MessageBox(QWidget* parent, const QString& text, const QString& title);

    // An action button (Primary); the caller connects its clicked.
    TextButton* addButton(const QString& text, ButtonPolicy policy);
    // A Secondary button whose click emits closeMessageBox.
    TextButton* addCloseButton(const QString& text, ButtonPolicy policy);

signals:
    // The user asked to close the box; the box neither hides nor deletes itself.
    void closeMessageBox();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TextButton* appendButton(TextButton::ButtonType type, const QString& text, ButtonPolicy policy);

    QHBoxLayout* buttonRow;
};

} // namespace Primitives
