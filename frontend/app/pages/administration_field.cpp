/*
 * Lays out one administration row: a left column holding the title and an optional elided
 * description, and a right-aligned row of flat TextButtons. Each button's click runs the onClicked
 * copied from its record, so the caller's vector is not needed after construction. The inner
 * widgets are created without parents and are adopted through the layouts set on them and on this
 * widget.
 */
#include "frontend/app/pages/administration_field.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Page {

AdministrationField::AdministrationField(const QString& title, const QString& description,
                                         const std::vector<Button>& buttons, QWidget* parent)
    : QWidget(parent)
{
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(HelmParams::scaled(8));
    // richText(true) lets titles carry bold markup such as "<b>User</b> PIN-code".
    leftLayout->addWidget(Primitives::LabelBuilder()
                              .text(title)
                              .weight(50)
                              .colorId(1)
                              .pixelSize(HelmParams::scaled(14))
                              .richText(true)
                              .build(),
                          1, Qt::AlignLeft | Qt::AlignVCenter);
    // Only a null QString skips the line; an empty but non-null one still adds an empty
    // description label.
    if (!description.isNull())
        leftLayout->addWidget(Primitives::LabelBuilder()
                                  .text(description)
                                  .weight(50)
                                  .colorId(2)
                                  .pixelSize(HelmParams::scaled(14))
                                  .elide(true)
                                  .build(),
                              1, Qt::AlignLeft | Qt::AlignVCenter);

    auto* right = new QWidget;
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setSpacing(HelmParams::scaled(16));
    rightLayout->setContentsMargins(0, 0, 0, 0);
    for (const Button& record : buttons) {
        auto* button = new Primitives::TextButton(Primitives::TextButton::Flat, record.text);
        button->setEnabled(record.enabled);
        // The std::function is copied into the connection, and an empty one is skipped instead of
        // being called.
        connect(button, &Primitives::TextButton::clicked, this, [onClicked = record.onClicked] {
            if (onClicked) onClicked();
        });
        rightLayout->addWidget(button, 0);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(HelmParams::scaled(16));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Stretch 1 on the right widget pushes the buttons to the far edge, while the left column
    // keeps its natural width.
    layout->addWidget(right, 1, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace Page
