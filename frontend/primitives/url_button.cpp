/*
 * Builds a framed row that opens an address with the desktop's handler when clicked. The
 * constructor checks the type against the icon table, forces the address's scheme from the type,
 * then lays out the caption (for Mail stacked over the underlined address), a stretch and the
 * icon, and routes clicked to onClick. paintEvent draws only the rounded outline.
 */
#include "frontend/primitives/url_button.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSvgWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace Primitives {

UrlButton::UrlButton(Type type, const QString& text, const QString& url, QWidget* parent)
    : AbstractButton(parent)
    , icons{{Link, ":/images/ic_link"}, {Mail, ":/images/ic_mail"}}
    , address(url, QUrl::TolerantMode)
{
    // icons holds only Link and Mail, so this lookup is what rejects any other value cast to Type;
    // it runs before the scheme or any layout is set up.
    if (!icons.contains(type)) {
        throw std::invalid_argument("UrlButton: unknown link type");
    }
    // Any scheme the given text carried is replaced, so a Mail button always opens a mailto
    // address and a Link an https one.
    address.setScheme(type == Mail ? "mailto" : "https");

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    const int margin = HelmParams::scaled(16);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    Label* caption = LabelBuilder().text(text).colorId(1).pixelSize(HelmParams::scaled(14)).weight(50).build();
    if (type == Link) {
        row->addWidget(caption, 0, Qt::AlignLeft);
    } else {
        auto* lines = new QVBoxLayout();
        lines->addWidget(caption, 0, Qt::AlignLeft);
        // Shows the url text as given, not the scheme-adjusted address; rich text supplies the
        // underline and selectable lets it be copied.
        Label* shown = LabelBuilder()
                           .text("<u>" + url + "</u>")
                           .colorId(16)
                           .pixelSize(HelmParams::scaled(14))
                           .weight(50)
                           .selectable(true)
                           .richText(true)
                           .lineHeight(HelmParams::scaled(20))
                           .build();
        lines->addWidget(shown, 0, Qt::AlignLeft);
        row->addLayout(lines);
    }
    // The stretch pushes the icon to the right edge whatever the caption's width.
    row->addStretch(1);
    auto* icon = new QSvgWidget(icons.value(type));
    icon->setFixedSize(HelmParams::scaled(20), HelmParams::scaled(20));
    row->addWidget(icon, 0, Qt::AlignRight);

    connect(this, &UrlButton::clicked, this, &UrlButton::onClick);
}

QUrl UrlButton::url() const
{
    return address;
}

void UrlButton::onClick()
{
    QDesktopServices::openUrl(address);
}

void UrlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = HelmParams::scaled(8);
    QPainterPath frame;
    // The brush is transparent, so only the outline is drawn and the parent's background shows
    // through.
    frame.addRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    painter.setPen(HelmParams::instance().color(11));
    painter.setBrush(Qt::transparent);
    painter.drawPath(frame);
}

} // namespace Primitives
