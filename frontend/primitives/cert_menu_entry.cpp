/*
 * One row of the action menu. lookOf maps the entry type to an icon resource and a caption marked
 * for translation. The constructor lays them out at scaled sizes and fixes the row to its size
 * hint. The background colour is animated by the value of state() and painted as a rounded
 * rectangle without an outline.
 */
#include "frontend/primitives/cert_menu_entry.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSvgWidget>

namespace Primitives {

namespace {

// These are unscaled sizes; sizeHint passes both through HelmParams::scaled.
constexpr int entryWidth = 174;
constexpr int entryHeight = 32;

struct EntryLook {
    const char* icon;
    const char* caption;
};

// N_ only marks the captions; translateToQString in the constructor translates them, so a caption
// follows the language in use when the entry is built.
EntryLook lookOf(CertMenuEntry::EntryType type)
{
    switch (type) {
    case CertMenuEntry::View:
        return {":/images/ic_show", N_("View")};
    case CertMenuEntry::Export:
        return {":/images/ic_export", N_("Export")};
    case CertMenuEntry::Delete:
        return {":/images/ic_delete", N_("Delete")};
    }
    // Reached only for a value outside the three; the nulls give no icon and an empty caption.
    return {nullptr, nullptr};
}

} // namespace

CertMenuEntry::CertMenuEntry(EntryType type, QWidget* parent)
    : AnimatedButton(parent)
    , type_(type)
{
    const EntryLook look = lookOf(type);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(HelmParams::scaled(8));
    auto* icon = new QSvgWidget();
    // Without an icon, the empty SVG widget still takes 20 by 20, so the caption keeps its place.
    if (look.icon != nullptr) {
        icon->load(QString::fromLatin1(look.icon));
    }
    icon->setFixedSize(HelmParams::scaled(20), HelmParams::scaled(20));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addSpacing(HelmParams::scaled(8));
    layout->addWidget(LabelBuilder()
                          .text(look.caption != nullptr ? translateToQString(look.caption) : QString())
                          .colorId(1)
                          .weight(50)
                          .pixelSize(HelmParams::scaled(12))
                          .alignment(Qt::AlignLeft)
                          .wordWrap(true)
                          .build(),
                      0, Qt::AlignVCenter);
    // Every row gets the same fixed size whatever its caption. A long caption wraps within the row
    // instead of widening it.
    setFixedSize(sizeHint());

    const HelmParams& theme = HelmParams::instance();
    // The keys match state(): 0 idle, 2 under the pointer, 4 pressed.
    addAnimation("background", 200,
                 {{0, theme.color(0)},
                  {2, blendColors(theme.color(0), theme.color(13))},
                  {4, blendColors(theme.color(0), theme.color(14))}});
    applyStateImmediately();
}

CertMenuEntry::EntryType CertMenuEntry::type() const
{
    return type_;
}

QColor CertMenuEntry::background() const
{
    return background_;
}

void CertMenuEntry::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

QSize CertMenuEntry::sizeHint() const
{
    return {HelmParams::scaled(entryWidth), HelmParams::scaled(entryHeight)};
}

int CertMenuEntry::state() const
{
    if (isDown()) {
        return 4;
    }
    return underMouse() ? 2 : 0;
}

void CertMenuEntry::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int radius = HelmParams::scaled(6);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    // Fills the whole row, with rounded corners, using the current animated colour.
    painter.fillPath(path, background_);
}

} // namespace Primitives
