/*
 * Builds the value cell as a zero-margin row holding one label in grey (colour 2) at 14 pixels
 * scaled. The label wraps at words and elides whatever still overflows. It is anchored to the top
 * left, so a short value stays in the corner of a taller row.
 */
#include "frontend/primitives/token_info_record_data.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QHBoxLayout>

namespace Primitives {

TokenInfoRecordData::TokenInfoRecordData(const QString& value, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LabelBuilder()
                          .text(value)
                          .colorId(2)
                          .alignment(Qt::AlignLeft | Qt::AlignTop)
                          .pixelSize(HelmParams::scaled(14))
                          .lineHeight(HelmParams::scaled(20))
                          .wordWrap(true)
                          .elide(true)
                          .build());
}

} // namespace Primitives
