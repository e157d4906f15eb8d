// The main window's header, found by its C++ type (it has no meta-object of
// its own, so findChild cannot tell it from other widgets).
#pragma once

#include "frontend/primitives/app_header.h"

#include <QWidget>

inline Primitives::AppHeader* appHeaderOf(QWidget& window)
{
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (auto* header = dynamic_cast<Primitives::AppHeader*>(child)) return header;
    }
    return nullptr;
}
