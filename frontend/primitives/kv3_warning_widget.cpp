/*
 * A warning icon column and a text column drawn over a rounded rectangle painted with colour 23.
 * The text is one translated sentence; with withBackupAdvice a second sentence is added. Without
 * it, an underlined rich-text "Learn more" label is added that opens helpLink() in the desktop's
 * browser when clicked. helpLink takes the knowledge-base host from linkSettings each time it is
 * called, so a later setLinkSettings changes the link's target.
 */
#include "frontend/primitives/kv3_warning_widget.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/help_links.h"
#include "frontend/primitives/label_builder.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

Kv3WarningWidget::Kv3WarningWidget(QWidget* parent, bool withBackupAdvice)
    : QWidget(parent)
{
    auto* box = new QHBoxLayout(this);
    // The outer margin is 12 scaled pixels, and the icon column adds 2 more, so at scale 1 the
    // icon sits 14 px from the top-left corner.
    const int margin = HelmParams::scaled(12);
    box->setContentsMargins(margin, margin, margin, margin);
    box->setSpacing(0);

    auto* pictureColumn = new QWidget(this);
    auto* pictureLayout = new QVBoxLayout(pictureColumn);
    const int pictureMargin = HelmParams::scaled(2);
    pictureLayout->setContentsMargins(pictureMargin, pictureMargin, pictureMargin, pictureMargin);
    pictureLayout->setSpacing(0);
    auto* picture = new QSvgWidget(":/images/warning_circle", pictureColumn);
    picture->setFixedSize(HelmParams::scaled(16), HelmParams::scaled(16));
    pictureLayout->addWidget(picture);
    // AlignTop keeps the icon level with the first line when the text wraps over several lines.
    box->addWidget(pictureColumn, 0, Qt::AlignTop);
    box->addSpacing(HelmParams::scaled(8));

    auto* textBlock = new QWidget(this);
    auto* textLayout = new QVBoxLayout(textBlock);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    QString text = translateToQString("Formatting Zorvana VPX 3.0 Drive will result in loss of access to the flash memory");
    // Joined with ". " into one string, so both sentences wrap together in a single label.
    if (withBackupAdvice)
        text += ". " + translateToQString("Before proceeding, make sure you have saved important files to your computer or another storage device");
    warning = LabelBuilder()
                  .pixelSize(HelmParams::scaled(14))
                  .weight(50)
                  .lineHeight(HelmParams::scaled(20))
                  .wordWrap(true)
                  .text(text)
                  .colorId(1)
                  .build();
    textLayout->addWidget(warning);
    if (!withBackupAdvice) {
        link = LabelBuilder()
                   .text("<u>" + translateToQString("Learn more") + "</u>")
                   .colorId(16)
                   .pixelSize(HelmParams::scaled(14))
                   .weight(50)
                   .selectable(true)
                   .richText(true)
                   .lineHeight(HelmParams::scaled(20))
                   .wordWrap(true)
                   .build();
        link->setCursor(Qt::PointingHandCursor);
        // The lambda captures nothing; the URL is built at click time.
        connect(link, &Label::clicked, this, [] { QDesktopServices::openUrl(helpLink()); });
        textLayout->addWidget(link);
    }
    // Stretch 1 gives the text column all the extra width.
    box->addWidget(textBlock, 1);
}

QUrl Kv3WarningWidget::helpLink()
{
    QUrl url;
    url.setScheme("https");
    url.setHost(linkSettings().knowledgeBaseHost);
    url.setPath("/display/PUB/zvadmin+3.2");
    url.setFragment("zvadmin3.2-access_lost");
    return url;
}

void Kv3WarningWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(HelmParams::instance().color(23));
    const double radius = HelmParams::scaled(8);
    // The fill covers the whole widget, margins included.
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    // The base paint runs after the background, so it draws on top of it.
    QWidget::paintEvent(event);
}

} // namespace Primitives
