/*
 * Builds a centred, static notice: a warning picture, a bold title and a multi-line hint, with
 * stretches above and below keeping the block in the middle of whatever space it gets.
 */
#include "frontend/primitives/backend_error.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

BackendError::BackendError(QWidget* parent)
    : QWidget(parent)
{
    Label* title = LabelBuilder()
                       .text(translateToQString("Failed to start the application"))
                       .colorId(1)
                       .pixelSize(HelmParams::scaled(16))
                       .weight(63)
                       .build();
    // The line breaks are part of the message id, so the hint keeps the same breaks unless a
    // translation sets its own.
    Label* hint = LabelBuilder()
                      .text(translateToQString("Probably, a critical component has been removed.\n"
                                               "Check that all components are present on your computer\n"
                                               "and run the application again."))
                      .alignment(Qt::AlignCenter)
                      .colorId(2)
                      .pixelSize(HelmParams::scaled(14))
                      .build();
    auto* picture = new QSvgWidget(QStringLiteral(":images/bad_light"));
    // Unlike the logo on the about page, this picture is scaled along with the other sizes.
    picture->setFixedSize(HelmParams::scaled(48), HelmParams::scaled(48));

    auto* layout = new QVBoxLayout(this);
    const int margin = HelmParams::scaled(24);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(HelmParams::scaled(12));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // With the Minimum policy the widget never shrinks below its size hint but may grow.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

} // namespace Primitives
