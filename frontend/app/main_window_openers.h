// Builds what the main window opens; each function is the one place that
// names the page or dialog class.
#pragma once

#include "backend/types.h"
#include "frontend/primitives/base_menu_choose.h"
#include "frontend/primitives/page_navigator.h"

namespace Primitives {
class Dialog;
}

namespace Openers {

// The content page of a side-menu entry (Certificates, AboutDevice,
// Administration) for the token, or null for None.
Primitives::PageNavigator::Page* createMenuPage(Primitives::BaseMenuChoose::MenuEntry entry,
                                                const Backend::Types::tid_t& tokenId);
// The dialog for changing the User PIN of the token (side menu, "Change" in
// the PIN message), or null while not built.
Primitives::Dialog* createChangeUserPinDialog(Backend::Types::tid_t tokenId);
Primitives::Dialog* createAboutDialog();    // header "About program"; null while not built
Primitives::Dialog* createSettingsDialog(); // header "Settings"; null while not built

} // namespace Openers
