// Saves a dialog page as the side panel shows it (384 pixels wide, white),
// inside a Dialog, in Russian when the caller installed the catalogue.
#pragma once

#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_page.h"
#include "tests/frontend/support/dialog_results.h"

#include <functional>

namespace AdminPagesPictures {

inline void save(Primitives::DialogPage* page, const QString& name, int height = 720,
                 const std::function<void()>& prepare = {})
{
    Primitives::Dialog dialog;
    dialog.pushPage(page);
    FrontendTest::host(dialog, height);
    if (prepare) prepare();
    FrontendTest::saveSettled(dialog, name);
}

} // namespace AdminPagesPictures
