// A framed table of rows for the information pages: a name left and a value
// right, or one full-width widget per row, with a thin line between rows.
// The table takes the row widgets as its children.
#pragma once

#include <QWidget>

#include <vector>

class QFormLayout;

namespace Primitives {

class DescTable : public QWidget {
public:
    struct FieldDesc {
        // The left cell, or the whole row in single-column mode.
        QWidget* name = nullptr;
        // The right cell; unused (and may be null) in single-column mode.
        QWidget* value = nullptr;
    };

    DescTable(const std::vector<FieldDesc>& rows, bool singleColumn, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFormLayout* form;
};

} // namespace Primitives
