#include "frontend/primitives/desc_table.h"

#include "frontend/primitives/helm_params.h"

#include <QFormLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPen>

namespace Primitives {

namespace {

// The row lines lie in the gaps between the rows, where no child paints.
// When a wrapped value learns its width and its row grows, the rows move
// but only the rows' own old and new places are painted again: lines at
// the old heights would stay on the screen and the new ones would be cut.
// So each time the rows are placed, the whole table is painted again.
class RowLinesFormLayout : public QFormLayout {
public:
    using QFormLayout::QFormLayout;

    void setGeometry(const QRect& rect) override
    {
        QFormLayout::setGeometry(rect);
        if (QWidget* table = parentWidget()) {
            table->update();
        }
    }
};

} // namespace

DescTable::DescTable(const std::vector<FieldDesc>& rows, bool singleColumn, QWidget* parent)
    : QWidget(parent)
    , form(new RowLinesFormLayout(this))
{
    form->setSpacing(0);
    form->setContentsMargins(0, 0, 0, 0);
    for (const FieldDesc& row : rows) {
        if (singleColumn) {
            form->addRow(row.name);
        } else {
            form->addRow(row.name, row.value);
        }
    }
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const Qt::Alignment alignment = singleColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignTop;
    form->setFormAlignment(alignment);
    form->setLabelAlignment(alignment);
    form->setHorizontalSpacing(2 * HelmParams::scaled(16));
    form->setVerticalSpacing(2 * HelmParams::scaled(12));
    form->setContentsMargins(HelmParams::scaled(16), HelmParams::scaled(12), HelmParams::scaled(16),
                               HelmParams::scaled(12));
}

void DescTable::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int penWidth = HelmParams::scaled(1);
    painter.setPen(QPen(HelmParams::instance().color(11), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    const double radius = HelmParams::scaled(8);
    painter.drawRoundedRect(QRectF(penWidth, penWidth, width() - 2 * penWidth, height() - 2 * penWidth), radius, radius);

    // Each line sits in the middle of the gap above its row.
    const int gapHalf = HelmParams::scaled(12);
    for (int row = 1; row < form->rowCount(); ++row) {
        QLayoutItem* cell = form->itemAt(row, QFormLayout::FieldRole);
        if (cell == nullptr) {
            cell = form->itemAt(row, QFormLayout::SpanningRole);
        }
        if (cell == nullptr) {
            continue;
        }
        const int y = cell->geometry().top() - gapHalf;
        painter.drawLine(0, y, width(), y);
    }
}

} // namespace Primitives
