// What the certificates page shows instead of its list when the token holds
// no certificates or keys: a picture, a bold line, an explanation and a
// Refresh button; a spinner while the page reloads.
#pragma once

#include <QWidget>

namespace Primitives {

class CircularWaiting;
class IconButton;
class Label;

class TokenWithoutObjects : public QWidget {
    Q_OBJECT
public:
    explicit TokenWithoutObjects(QWidget* parent = nullptr);

    // Refresh disabled, content hidden, spinner turning.
    void showLoading();
    // Refresh enabled, spinner stopped and hidden, content shown.
    void hideLoading();

    IconButton* refreshButton() const;

signals:
    // Refresh was clicked.
    void updateRequested();

private:
    IconButton* refresh;
    CircularWaiting* spinner;
    Label* title;
    Label* text;
    QWidget* content;
    QWidget* spinnerView;
};

} // namespace Primitives
