#include "frontend/primitives/page_navigator.h"

#include "frontend/common/translation.h"

namespace Page {

QString Empty::title() const
{
    return translateToQString("Empty page");
}

std::list<Primitives::ContextAreaTypes::Button> Empty::buttons() const
{
    return {};
}

void Empty::onButtonPressed(Primitives::ContextAreaTypes::ItemType)
{
}

} // namespace Page
