/*
 * Builds a dialog page's title block: a wrapped bold title above a wrapped smaller description, in
 * a horizontally expanding, fixed-height widget.
 */
#include "frontend/primitives/dialog_header.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QVBoxLayout>

namespace Primitives {

DialogHeader::DialogHeader(const QString& titleText, const QString& descriptionText, QWidget* parent)
    : QWidget(parent)
{
    // Fixed vertical policy, so the header keeps its natural height and the content below takes
    // the extra space.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(HelmParams::scaled(24), HelmParams::scaled(28), HelmParams::scaled(24),
                               HelmParams::scaled(24));
    layout->setSpacing(0);
    title = LabelBuilder()
                .text(titleText)
                .colorId(1)
                .alignment(Qt::AlignLeft)
                .pixelSize(HelmParams::scaled(20))
                .weight(63)
                .wordWrap(true)
                .build();
    description = LabelBuilder()
                      .text(descriptionText)
                      .colorId(2)
                      .alignment(Qt::AlignLeft)
                      .pixelSize(HelmParams::scaled(14))
                      .weight(50)
                      .wordWrap(true)
                      .build();
    layout->addWidget(title);
    // The description label is always added, but the gap above it collapses to 0 when there is no
    // text. An empty description therefore adds no spacing of its own.
    layout->addSpacing(descriptionText.isEmpty() ? 0 : HelmParams::scaled(10));
    layout->addWidget(description);
}

Label* DialogHeader::titleLabel() const
{
    return title;
}

Label* DialogHeader::descriptionLabel() const
{
    return description;
}

} // namespace Primitives
