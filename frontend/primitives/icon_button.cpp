/*
 * A button that looks up its icon path and untranslated caption by item type, then lays out an SVG
 * icon and, unless icon-only, a caption label, all sized through HelmParams::scaled. It fixes its
 * own size from those pieces. Its background is a Q_PROPERTY that the "background" animation
 * registered with AnimatedButton drives, and paintEvent draws it as an outlined rounded rectangle.
 * Icon-only buttons get a ToolTip instead, shown on enter and hidden on leave. A click is
 * re-emitted as buttonPressed with the stored type.
 */
#include "frontend/primitives/icon_button.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"
#include "frontend/primitives/tool_tip.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSvgWidget>

#include <map>

namespace Primitives {

namespace {

// Design pixels, unscaled; every use goes through HelmParams::scaled.
constexpr int side = 32;
constexpr int iconSide = 20;
constexpr int spacing = 8;
constexpr int radius = 6;
constexpr int toolTipMs = 200;
constexpr int toolTipSlide = -12; // unscaled: the tooltip drops 12 pixels into place

const std::map<ContextArea::ItemType, QString>& icons()
{
    static const std::map<ContextArea::ItemType, QString> table{
        {ContextArea::Refresh, ":/images/ic_refresh"}, {ContextArea::Import, ":/images/ic_import"},
        {ContextArea::Export, ":/images/ic_export"},   {ContextArea::Delete, ":/images/ic_delete"},
        {ContextArea::View, ":/images/ic_show"},       {ContextArea::Copy, ":/images/ic_copy"},
        {ContextArea::Back, ":/images/ic_back"},
    };
    return table;
}

// The captions are only marked with N_ here; the constructor translates them with
// translateToQString. table.at throws std::out_of_range for a type that has no caption.
const char* caption(ContextArea::ItemType type)
{
    static const std::map<ContextArea::ItemType, const char*> table{
        {ContextArea::Refresh, N_("Refresh")}, {ContextArea::Import, N_("Import")}, {ContextArea::Export, N_("Export")},
        {ContextArea::Delete, N_("Delete")},   {ContextArea::View, N_("View")},     {ContextArea::Copy, N_("Copy")},
        {ContextArea::Back, N_("Back")},
    };
    return table.at(type);
}

} // namespace

IconButton::IconButton(ContextArea::ItemType type, bool iconOnly, int toolTipPlacement, QWidget* parent)
    : AnimatedButton(parent)
    , type_(type)
{
    // at() throws for a type without an icon before any child widget is made.
    const QString iconPath = icons().at(type);
    const QString text = translateToQString(caption(type));

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);

    // Icon-only margins are 6 on every side, so at scale 1 the total is 6 + 20 + 6 = 32, matching
    // side.
    const QMargins margins = iconOnly ? QMargins(6, 6, 6, 6) : QMargins(8, 6, 10, 6);
    const QMargins scaledMargins(HelmParams::scaled(margins.left()), HelmParams::scaled(margins.top()),
                                 HelmParams::scaled(margins.right()), HelmParams::scaled(margins.bottom()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(scaledMargins);
    layout->setSpacing(HelmParams::scaled(spacing));
    layout->setAlignment(Qt::AlignLeft);

    auto* icon = new QSvgWidget(iconPath);
    icon->setFixedSize(HelmParams::scaled(iconSide), HelmParams::scaled(iconSide));
    layout->addWidget(icon, 0, Qt::AlignLeft | Qt::AlignVCenter);

    const HelmParams& theme = HelmParams::instance();
    // The animation writes the background property. Its first and last keyframes are both colour
    // 0, and the middle ones blend colour 0 with colours 13 and 14.
    addAnimation("background", 200,
                 {{0, theme.color(0)},
                  {2, blendColors(theme.color(0), theme.color(13))},
                  {4, blendColors(theme.color(0), theme.color(14))},
                  {8, theme.color(0)}});

    // The lambda reads type_ when it fires, so the signal carries this button's own type.
    connect(this, &QAbstractButton::clicked, this, [this] { emit buttonPressed(type_); });

    if (iconOnly) {
        // Held through a QPointer, so the destructor and the enter and leave handlers see null
        // once the tooltip has been deleted elsewhere.
        toolTip_ = new ToolTip(text, this, toolTipMs, toolTipPlacement);
        setFixedSize(HelmParams::scaled(side), HelmParams::scaled(side));
    } else {
        Label* label = LabelBuilder()
                           .text(text)
                           .colorId(1)
                           .pixelSize(HelmParams::scaled(12))
                           .alignment(Qt::AlignLeft)
                           .build();
        layout->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
        // The button takes the label's font so that textSize below measures with the same metrics
        // the label draws with.
        setFont(label->font());
        // Width = left margin + icon + spacing + text + right margin. At scale 1 with 50 px of
        // text: 8 + 20 + 8 + 50 + 10 = 96, and the height is 32.
        setFixedSize(scaledMargins.left() + HelmParams::scaled(iconSide) + HelmParams::scaled(spacing) +
                         textSize(text, label->font()).width() + scaledMargins.right(),
                     HelmParams::scaled(side));
    }

    applyStateImmediately();
}

IconButton::~IconButton()
{
    // data() is null if the tooltip is already gone, and deleting null does nothing.
    delete toolTip_.data();
}

ContextArea::ItemType IconButton::type() const
{
    return type_;
}

ToolTip* IconButton::toolTip() const
{
    return toolTip_.data();
}

QColor IconButton::background() const
{
    return background_;
}

void IconButton::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void IconButton::enterEvent(QEvent* event)
{
    // A disabled button shows no tooltip, and leaveEvent applies the same check.
    if (toolTip_ != nullptr && isEnabled()) {
        toolTip_->showToolTip(toolTipSlide);
    }
    AnimatedButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event)
{
    if (toolTip_ != nullptr && isEnabled()) {
        toolTip_->hideToolTip();
    }
    AnimatedButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent*)
{
    // A disabled button paints no background or outline; its icon child still draws, dimmed by the
    // opacity effect.
    if (!isEnabled()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = HelmParams::scaled(radius);
    // The outline runs along pixel centres so it stays one crisp pixel wide.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    painter.fillPath(path, background_);
    // A one-pixel outline in colour 11 over the filled path.
    painter.setPen(QPen(HelmParams::instance().color(11), 1));
    painter.drawPath(path);
}

void IconButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // setGraphicsEffect deletes the previous effect, so a new effect on each change does not
        // pile up. Disabled means 40% opacity.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(isEnabled() ? 1.0 : 0.4);
        setGraphicsEffect(effect);
    }
    AnimatedButton::changeEvent(event);
}

} // namespace Primitives
