// The eye button inside a PIN field: checked shows the PIN, unchecked hides
// it; the icon follows. It never takes keyboard focus.
#pragma once

#include "frontend/primitives/abstract_button.h"

class QSvgWidget;

namespace Primitives {

class DialogPinWatchButton : public AbstractButton {
    Q_OBJECT
public:
    explicit DialogPinWatchButton(QWidget* parent = nullptr);

    // The resource name of the icon shown.
    QString iconName() const;

public slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showIcon(const QString& name);

    QSvgWidget* icon;
    QString iconName_;
};

} // namespace Primitives
