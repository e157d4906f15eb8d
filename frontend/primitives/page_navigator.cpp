#include "frontend/primitives/page_navigator.h"

#include "frontend/common/translation.h"

namespace Page {

QString Empty::title() const
{
    return translateToQString("Empty page");
}

std::list<Primitives::ContextArea::Button> Empty::buttons() const
{
    return {};
}

void Empty::onButtonPressed(Primitives::ContextArea::ItemType)
{
}

} // namespace Page
