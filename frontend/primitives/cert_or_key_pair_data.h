// The value cell of one field of a certificate or key pair: a selectable,
// wrapping value (shown as text, whatever it holds), optionally with a copy
// button, or hidden behind a "Show" button until the page fills it in.
// Without a copy button the cell keeps the button's room free, so the values
// of all rows have the same width.
#pragma once

#include <QWidget>

class QStackedWidget;

namespace Primitives {

class Label;

class CertOrKeyPairData : public QWidget {
    Q_OBJECT
public:
    CertOrKeyPairData(const QString& text, bool copyButton, bool spoiler, QWidget* parent = nullptr);

    // New value; a hidden value is shown from now on.
    void setText(const QString& text);
    QString text() const;
    // False while the "Show" button stands in for the value.
    bool isValueShown() const;

signals:
    // The copy button was pressed; the page copies the value.
    void copyRequested();
    // "Show" was pressed; the value stays hidden until setText.
    void spoilerRequested();

private:
    Label* label;
    QStackedWidget* spoilerStack = nullptr;
};

} // namespace Primitives
