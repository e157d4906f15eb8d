/*
 * Builds a clickable information row for one of four kinds: translated text in a wrapping
 * rich-text label beside a small icon, with a faint separator below. Clicking emits
 * changePinRequest for the PIN-change kind and logout for every other kind. The row appears and
 * disappears by fading an opacity effect; the widget is hidden only once a backward fade ends.
 */
#include "frontend/primitives/login_info.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/line.h"
#include "frontend/primitives/opacity_animation.h"
#include "frontend/primitives/text_utils.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace Primitives {

namespace {

struct KindLook {
    const char* text;
    const char* icon;
};

// Any other kind gets null text and icon, which leaves the label empty and the icon unloaded.
KindLook lookOf(int kind)
{
    switch (kind) {
    case LoginInfo::UserLoggedIn:
        // N_ only marks these strings; they are translated when the row is built. The <b> tags
        // take effect because the label below has rich text on.
        return {N_("Logged in as:<br>PIN-code <b>User</b>"), ":/images/ic_exit"};
    case LoginInfo::AdminLoggedIn:
        return {N_("Logged in as:<br>PIN-code <b>Administrator</b>"), ":/images/ic_exit"};
    case LoginInfo::ChangeUserPin:
        return {N_("Need to change<br>PIN-code for <b>User</b>"), ":/images/ic_lock"};
    case LoginInfo::InstallCryptoPro:
        return {N_("To work correctly with objects, install CryptoPro CSP"), ":/images/ic_link_light"};
    default:
        return {nullptr, nullptr};
    }
}

} // namespace

LoginInfo::LoginInfo(int kind, QWidget* parent)
    : AbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    setMinimumHeight(HelmParams::scaled(57));

    const KindLook look = lookOf(kind);
    if (look.text)
        text_ = translateToQString(look.text);
    auto* icon = new QSvgWidget();
    if (look.icon)
        icon->load(QString(look.icon));
    icon->setFixedSize(HelmParams::scaled(20), HelmParams::scaled(20));

    auto* label = LabelBuilder()
                      .text(text_)
                      .colorId(8)
                      .pixelSize(HelmParams::scaled(14))
                      .wordWrap(true)
                      .richText(true)
                      .build();
    // A floor on the label's width, so the layout cannot squeeze the wrapped text narrower than
    // this.
    label->setMinimumWidth(HelmParams::scaled(180));

    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    rowLayout->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    rowLayout->addStretch();
    rowLayout->addWidget(icon, 0, Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(row);
    layout->addSpacing(HelmParams::scaled(16));
    layout->addWidget(new Line(withAlpha(HelmParams::instance().color(8), false, 0.2), HelmParams::scaled(1)));

    if (kind == ChangeUserPin)
        connect(this, &QAbstractButton::clicked, this, &LoginInfo::changePinRequest);
    else
        connect(this, &QAbstractButton::clicked, this, &LoginInfo::logout);

    animation = new OpacityAnimation(new QGraphicsOpacityEffect(this), this, 0.0, 1.0, 200, true);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation, &QAbstractAnimation::finished, this, [this] {
        // The direction tells a finished fade-in from a finished fade-out.
        if (animation->direction() == QAbstractAnimation::Backward)
            hide();
    });
}

QString LoginInfo::text() const
{
    return text_;
}

OpacityAnimation* LoginInfo::fade() const
{
    return animation;
}

// Visible and idle while asked to show, or already fading the wanted way, does nothing; hidden
// while asked to hide does nothing too. Otherwise, showing calls show first so the fade-in can be
// seen, and a fade running the other way is turned round in place.
void LoginInfo::setVisibleAnimated(bool shown)
{
    const bool running = animation->state() == QAbstractAnimation::Running;
    const auto wanted = shown ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    if (!isHidden()) {
        if (!running && shown)
            return;
        if (running && animation->direction() == wanted)
            return;
    } else if (!shown) {
        return;
    }
    if (shown) {
        show();
        fadeIn();
    } else {
        fadeOut();
    }
}

void LoginInfo::fadeIn()
{
    animation->setDirection(QAbstractAnimation::Forward);
    // Starting only when idle lets a running fade-out reverse from its current opacity instead of
    // jumping back to the start.
    if (animation->state() != QAbstractAnimation::Running)
        animation->start();
}

void LoginInfo::fadeOut()
{
    animation->setDirection(QAbstractAnimation::Backward);
    if (animation->state() != QAbstractAnimation::Running)
        animation->start();
}

// Draws nothing itself; the label, icon and line children paint the whole row.
void LoginInfo::paintEvent(QPaintEvent*)
{
}

} // namespace Primitives
