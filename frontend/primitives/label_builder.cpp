/*
 * Collects a Label's settings through chained calls. Text, colour, alignment and behaviour calls
 * go straight to the label the builder holds. The font calls only edit the builder's own QFont,
 * which reaches the label in a single setFont at build. So font calls can come in any order
 * relative to the others, and none of them touch the label before build. After build, the returned
 * pointer or the Qt parent set through parent keeps the label.
 */
#include "frontend/primitives/label_builder.h"

#include "frontend/primitives/helm_params.h"

namespace Primitives {

// The font starts from the theme's family alone. Size, weight and style stay as QFont gives them
// until pixelSize, weight or style set them.
LabelBuilder::LabelBuilder()
    : label(new Label())
    , font(HelmParams::instance().fontFamily())
{
}

LabelBuilder& LabelBuilder::parent(QWidget* parent)
{
    label->setParent(parent);
    return *this;
}

LabelBuilder& LabelBuilder::text(const QString& text)
{
    label->setText(text);
    return *this;
}

LabelBuilder& LabelBuilder::colorId(int id)
{
    label->setColorId(id);
    return *this;
}

LabelBuilder& LabelBuilder::color(const QColor& colour)
{
    label->setColor(colour);
    return *this;
}

LabelBuilder& LabelBuilder::disabledColorId(int id)
{
    label->setDisabledColorId(id);
    return *this;
}

LabelBuilder& LabelBuilder::disabledColor(const QColor& colour)
{
    label->setDisabledColor(colour);
    return *this;
}

LabelBuilder& LabelBuilder::alignment(int alignment)
{
    label->setAlignment(alignment);
    return *this;
}

LabelBuilder& LabelBuilder::selectable(bool on)
{
    label->setSelectable(on);
    return *this;
}

LabelBuilder& LabelBuilder::richText(bool on)
{
    label->setRichText(on);
    return *this;
}

LabelBuilder& LabelBuilder::outsideText(bool on)
{
    label->setOutsideText(on);
    return *this;
}

LabelBuilder& LabelBuilder::lineHeight(int pixels)
{
    label->setLineHeight(pixels);
    return *this;
}

LabelBuilder& LabelBuilder::wordWrap(bool on)
{
    label->setWordWrap(on);
    return *this;
}

LabelBuilder& LabelBuilder::elide(bool on)
{
    label->setElide(on);
    return *this;
}

LabelBuilder& LabelBuilder::pixelSize(int pixels)
{
    // Held in the builder until build. A font set on the label directly in between would be
    // overwritten then.
    font.setPixelSize(pixels);
    return *this;
}

LabelBuilder& LabelBuilder::weight(int weight)
{
    font.setWeight(weight);
    return *this;
}

LabelBuilder& LabelBuilder::style(QFont::Style style)
{
    font.setStyle(style);
    return *this;
}

Label* LabelBuilder::build()
{
    label->setFont(font);
    return label;
}

} // namespace Primitives
