#include "frontend/primitives/desc_table.h"

#include "frontend/primitives/helm_params.h"

#include <QFormLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPen>

namespace Primitives {

DescTable::DescTable(const std::vector<FieldDesc>& rows, bool singleColumn, QWidget* parent)
    : QWidget(parent)
    , form(new QFormLayout(this))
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
