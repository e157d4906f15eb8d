/*
 * Builds a status page's body once: a vertically centred column with a picture (a running spinner
 * or a fixed-size SVG), an optional title and the message text, then passes that column to the
 * DialogPage base through setContent. The three widgets are kept only so the accessors can return
 * them.
 */
#include "frontend/primitives/status_dialog_page.h"

#include "frontend/primitives/circular_waiting.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// Maps the status type to its picture; a value outside the enum gets null, and the page then shows
// no picture.
QWidget* makePicture(StatusDialogPage::StatusType type)
{
    const char* name = nullptr;
    switch (type) {
    case StatusDialogPage::Waiting:
    {
        // Started at once, so it already spins when the page appears; the layout reparents it into
        // the content widget.
        auto* spinner = new CircularWaiting(nullptr);
        spinner->start();
        return spinner;
    }
    case StatusDialogPage::Success:
        name = ":/images/status_success";
        break;
    case StatusDialogPage::Failed:
        name = ":/images/status_failed";
        break;
    case StatusDialogPage::Warning:
        name = ":/images/warning_circle";
        break;
    default:
        return nullptr;
    }
    auto* picture = new QSvgWidget(QString::fromLatin1(name));
    picture->setFixedSize(HelmParams::scaled(48), HelmParams::scaled(48));
    return picture;
}

Label* makeLabel(int colorId, int weight, const QString& text)
{
    return LabelBuilder()
        .text(text)
        .alignment(Qt::AlignHCenter | Qt::AlignVCenter)
        .colorId(colorId)
        .pixelSize(HelmParams::scaled(14))
        .weight(weight)
        .wordWrap(true)
        .build();
}

} // namespace

StatusDialogPage::StatusDialogPage(const QString& header, const Status& status, QWidget* parent)
    : DialogPage({header, QString()}, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* content = new QWidget(this);
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(pageContentMargins());
    contentLayout->setSpacing(0);
    // This stretch and the one at the end share spare height equally, which keeps the block in the
    // vertical middle of the page.
    contentLayout->addStretch(1);
    picture_ = makePicture(status.type);
    if (picture_ != nullptr) {
        contentLayout->addWidget(picture_, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // The gap is added even when there is no picture.
    contentLayout->addSpacing(HelmParams::scaled(12));
    // The title label is made only for a non-empty title, so titleLabel() stays null otherwise.
    if (!status.title.isEmpty()) {
        title_ = makeLabel(1, 63, status.title);
        contentLayout->addWidget(title_, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    }
    text_ = makeLabel(2, 50, status.text);
    contentLayout->addWidget(text_, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    contentLayout->addStretch(1);
    setContent(content);
}

QWidget* StatusDialogPage::picture() const
{
    return picture_;
}

Label* StatusDialogPage::titleLabel() const
{
    return title_;
}

Label* StatusDialogPage::textLabel() const
{
    return text_;
}

} // namespace Primitives
