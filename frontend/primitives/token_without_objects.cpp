/*
 * Stacks two views in one column: a spinner view, and the content view with a picture, title, text
 * and Refresh button. showLoading switches to the spinner and hideLoading switches back, so one
 * view shows at a time. The constructor calls hideLoading, so the widget starts on the content. A
 * Refresh click is passed on as updateRequested, and Refresh is disabled while the spinner shows.
 */
#include "frontend/primitives/token_without_objects.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/circular_waiting.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/icon_button.h"
#include "frontend/primitives/label_builder.h"

#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

TokenWithoutObjects::TokenWithoutObjects(QWidget* parent)
    : QWidget(parent)
    , spinner(new CircularWaiting())
    , content(new QWidget())
    , spinnerView(new QWidget())
{
    auto* spinnerLayout = new QVBoxLayout(spinnerView);
    spinnerLayout->setAlignment(Qt::AlignCenter);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->setSpacing(0);
    spinnerLayout->addWidget(spinner);
    spinnerView->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    auto* picture = new QSvgWidget(QStringLiteral(":/images/token_wno_objects"));
    picture->setFixedSize(HelmParams::scaled(232), HelmParams::scaled(160));
    title = LabelBuilder()
                .text(translateToQString("No keys or certificates on Zorvana"))
                .colorId(1)
                .pixelSize(HelmParams::scaled(16))
                .weight(63)
                .alignment(Qt::AlignHCenter)
                .build();
    text = LabelBuilder()
               .text(translateToQString("Certificates and keys will be shown here\nas they recorded to device memory"))
               .colorId(2)
               .pixelSize(HelmParams::scaled(14))
               .alignment(Qt::AlignHCenter)
               .build();
    refresh = new IconButton(ContextArea::Refresh, false, 0);
    // A signal-to-signal connection: the click re-emits updateRequested with nothing added.
    connect(refresh, &QAbstractButton::clicked, this, &TokenWithoutObjects::updateRequested);

    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, HelmParams::scaled(80));
    // The stretches above and below centre the block vertically, while the 80-pixel bottom margin
    // lifts that centre.
    contentLayout->addStretch(1);
    contentLayout->addWidget(picture, 0, Qt::AlignHCenter);
    contentLayout->addSpacing(HelmParams::scaled(24));
    contentLayout->addWidget(title, 0, Qt::AlignCenter);
    contentLayout->addSpacing(HelmParams::scaled(4));
    contentLayout->addWidget(text, 0, Qt::AlignCenter);
    contentLayout->addSpacing(HelmParams::scaled(24));
    contentLayout->addWidget(refresh, 0, Qt::AlignCenter);
    contentLayout->addStretch(1);
    content->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(spinnerView);
    layout->addWidget(content);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    hideLoading();
}

void TokenWithoutObjects::showLoading()
{
    refresh->setEnabled(false);
    content->hide();
    spinnerView->show();
    spinner->start();
    // The layout is invalidated because the visible child, and so the size hint, has changed; the
    // column is laid out again for the view now shown.
    layout()->invalidate();
}

void TokenWithoutObjects::hideLoading()
{
    refresh->setEnabled(true);
    // The spinner is stopped before it is hidden, so it does not keep turning out of sight.
    spinner->stop();
    spinnerView->hide();
    content->show();
    layout()->invalidate();
}

IconButton* TokenWithoutObjects::refreshButton() const
{
    return refresh;
}

} // namespace Primitives
