#include "frontend/primitives/cert_or_key_pair_data.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/copy_button_without_text.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_button.h"

#include <QHBoxLayout>
#include <QStackedWidget>

namespace Primitives {

CertOrKeyPairData::CertOrKeyPairData(const QString& text, bool copyButton, bool spoiler, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    label = LabelBuilder()
                .text(text)
                .outsideText(true)
                .colorId(2)
                .pixelSize(HelmParams::scaled(14))
                .weight(50)
                .selectable(true)
                .elide(true)
                .wordWrap(true)
                .build();
    if (spoiler) {
        spoilerStack = new QStackedWidget();
        auto* show = new TextButton(TextButton::Flat, translateToQString("Show"));
        connect(show, &QAbstractButton::clicked, this, &CertOrKeyPairData::spoilerRequested);
        spoilerStack->addWidget(show);
        spoilerStack->addWidget(label);
        spoilerStack->setCurrentIndex(0);
        layout->addWidget(spoilerStack, 0, Qt::AlignLeft);
    } else {
        layout->addWidget(label, 0, Qt::AlignLeft);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(HelmParams::scaled(5));
    if (copyButton) {
        auto* copy = new CopyButtonWithoutText(nullptr, 0);
        connect(copy, &QAbstractButton::clicked, this, &CertOrKeyPairData::copyRequested);
        layout->addWidget(copy, 0, Qt::AlignLeft);
    } else {
        layout->addSpacerItem(new QSpacerItem(HelmParams::scaled(20) + HelmParams::scaled(5), 0, QSizePolicy::Minimum,
                                              QSizePolicy::Minimum));
    }
    // Not Fixed vertically: a fixed row is held to the height the value had
    // at its width before the last resize, which cuts off a value that now
    // wraps into more lines. The row takes the height the value needs at the
    // width it gets (the layout reports height-for-width through the label).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CertOrKeyPairData::setText(const QString& text)
{
    label->setText(text);
    if (spoilerStack != nullptr) {
        spoilerStack->setCurrentWidget(label);
    }
}

QString CertOrKeyPairData::text() const
{
    return label->text();
}

bool CertOrKeyPairData::isValueShown() const
{
    return spoilerStack == nullptr || spoilerStack->currentWidget() == label;
}

} // namespace Primitives
