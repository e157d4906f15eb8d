/*
 * Builds the name cell of one field as a wrapping, selectable label of fixed width inside a
 * margin-free layout.
 */
#include "frontend/primitives/cert_or_key_pair_key.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QVBoxLayout>

namespace Primitives {

CertOrKeyPairKey::CertOrKeyPairKey(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Label* label = LabelBuilder()
                       .text(text)
                       .outsideText(true)
                       .colorId(1)
                       .pixelSize(HelmParams::scaled(14))
                       .weight(50)
                       .wordWrap(true)
                       .selectable(true)
                       .build();
    // A fixed width makes the names of all rows form one column, and long names wrap instead of
    // widening it.
    label->setFixedWidth(HelmParams::scaled(280));
    layout->addWidget(label);
    // The cell may grow sideways but keeps its hinted height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace Primitives
