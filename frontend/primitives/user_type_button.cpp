/*
 * A checkable segment whose label colour follows its state. The constructor makes it
 * auto-exclusive, so only one of the sibling buttons under the same parent stays checked, and
 * registers a colour animation keyed by the values state() returns. The animation writes the
 * textColor property, which passes the colour on to the label.
 */
#include "frontend/primitives/user_type_button.h"

#include "frontend/common/translation.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QHBoxLayout>

namespace Primitives {

UserTypeButton::UserTypeButton(UiElement element, QWidget* parent)
    : AnimatedButton(parent)
    , element_(element)
{
    setFixedSize(HelmParams::scaled(164), HelmParams::scaled(32));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCheckable(true);
    // Auto-exclusion works among checkable buttons sharing a parent, so clicking one segment
    // unchecks the other.
    setAutoExclusive(true);
    const bool user = element == User;
    setChecked(user);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    label = LabelBuilder()
                .text(translateToQString(user ? "User's" : "Admin's"))
                .pixelSize(HelmParams::scaled(14))
                .weight(50)
                .alignment(Qt::AlignCenter)
                .build();
    layout->addWidget(label);

    const HelmParams& theme = HelmParams::instance();
    // Keys match state(): 0 plain takes colour 3, 2 hovered colour 2, 1 checked colour 1, over 200
    // ms.
    addAnimation("textColor", 200, {{0, theme.color(3)}, {2, theme.color(2)}, {1, theme.color(1)}});
    applyStateImmediately();
}

UserTypeButton::UiElement UserTypeButton::element() const
{
    return element_;
}

int UserTypeButton::state() const
{
    if (isChecked()) {
        return 1;
    }
    // Checked is tested first, so hovering the chosen segment keeps its full colour.
    return underMouse() ? 2 : 0;
}

QColor UserTypeButton::textColor() const
{
    return textColor_;
}

void UserTypeButton::setTextColor(const QColor& colour)
{
    textColor_ = colour;
    // The label paints the text in this colour.
    label->setColor(colour);
    update();
}

// Left empty so the base class draws nothing; only the label child paints.
void UserTypeButton::paintEvent(QPaintEvent*)
{
}

} // namespace Primitives
