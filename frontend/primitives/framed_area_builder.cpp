/*
 * Each builder call forwards straight to the FramedArea made in the constructor, so settings apply
 * in call order, and build returns that same area.
 */
#include "frontend/primitives/framed_area_builder.h"

#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/helm_params.h"

namespace Primitives {

FramedAreaBuilder::FramedAreaBuilder()
    : area(new FramedArea())
{
}

FramedAreaBuilder& FramedAreaBuilder::widget(QWidget* content)
{
    area->setWidget(content);
    return *this;
}

FramedAreaBuilder& FramedAreaBuilder::radius(int radius)
{
    area->setRadius(radius);
    return *this;
}

FramedAreaBuilder& FramedAreaBuilder::round(bool round)
{
    area->setRound(round);
    return *this;
}

FramedAreaBuilder& FramedAreaBuilder::color(const QColor& colour)
{
    area->setColor(colour);
    return *this;
}

FramedAreaBuilder& FramedAreaBuilder::colorId(int id)
{
    // Resolves the theme colour id to a fixed QColor through HelmParams at call time.
    area->setColor(HelmParams::instance().color(id));
    return *this;
}

FramedAreaBuilder& FramedAreaBuilder::borderWidth(int width)
{
    area->setBorderWidth(width);
    return *this;
}

FramedAreaBuilder& FramedAreaBuilder::parent(QWidget* parent)
{
    // Lets a Qt parent own the area instead of the caller.
    area->setParent(parent);
    return *this;
}

FramedArea* FramedAreaBuilder::build()
{
    return area;
}

} // namespace Primitives
