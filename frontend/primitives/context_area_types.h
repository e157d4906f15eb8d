// The two values a content page hands the context area above it: the kinds
// of context button and one entry of a page's button list. Kept apart from
// the context area widget so pages need only these; the widget brings them
// into its own scope (ContextArea::ItemType, ContextArea::Copy,
// ContextArea::Button).
#pragma once

#include <cstdint>

namespace Primitives::ContextAreaTypes {

enum ItemType : std::int32_t {
    Refresh = 0,
    Import = 1,
    Export = 2,
    Delete = 3,
    View = 4,
    Copy = 5,
    // Shown by the navigator itself, never in a page's list.
    Back = 6,
    // Not a button: a thin line between groups of buttons.
    Divider = 7,
};

struct Button {
    ItemType type = Refresh;
    // A disabled button is dimmed and gives no press.
    bool enabled = true;

    bool operator==(const Button&) const = default;
};

} // namespace Primitives::ContextAreaTypes
