/*
 * Creates a new page or dialog for each side-menu entry and each window action, for the given
 * token where one applies, and hands it to the caller, who decides where it lives. The None entry
 * has no page and yields null. The PIN change opener always builds the dialog for the User PIN.
 */
#include "frontend/app/main_window_openers.h"

#include "frontend/app/about_program_dialog.h"
#include "frontend/app/change_pin_dialog.h"
#include "frontend/app/pages/administration.h"
#include "frontend/app/pages/certificates.h"
#include "frontend/app/pages/device_info.h"
#include "frontend/app/settings_dialog.h"
#include "frontend/primitives/dialog.h"

namespace Openers {

Primitives::PageNavigator::Page* createMenuPage(Primitives::BaseMenuChoose::MenuEntry entry,
                                                const Backend::Types::tid_t& tokenId)
{
    switch (entry) {
    case Primitives::BaseMenuChoose::Certificates:
        return new Page::Certificates(tokenId);
    case Primitives::BaseMenuChoose::AboutDevice:
        return new Page::DeviceInfo(tokenId);
    case Primitives::BaseMenuChoose::Administration:
        return new Page::Administration(tokenId);
    case Primitives::BaseMenuChoose::None:
        break;
    }
    // Also reached for any value outside the listed entries.
    return nullptr;
}

Primitives::Dialog* createChangeUserPinDialog(Backend::Types::tid_t tokenId)
{
    return new ChangePinDialog(tokenId, Backend::UserType::User);
}

Primitives::Dialog* createAboutDialog()
{
    return new AboutProgramDialog();
}

Primitives::Dialog* createSettingsDialog()
{
    return new SettingsDialog();
}

} // namespace Openers
