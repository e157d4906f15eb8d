// Edits the touch-button settings of a token with a touch button (stream
// signing, how long a touch is remembered, how long the token waits for one);
// needs the Admin.
#pragma once

#include "backend/token_types.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/touch_settings_page.h"

#include <QString>

class TouchSettingsDialog : public Primitives::Dialog {
public:
    explicit TouchSettingsDialog(const Backend::Types::tid_t& tokenId);

    // The login continuation: builds the page once the Admin is logged in.
    void showSettingsPage();
    // Writes the chosen settings in the background, as one call.
    void onChangeSettings(Primitives::TouchSettingsPage::TouchSettings settings);

    // Null until the page is built.
    Primitives::TouchSettingsPage* settingsPage() const { return page; }

    // The two directions of the mode conversion. A backend mode the table
    // lacks shows as "off" and is written back unchanged unless the user
    // turns stream signing on.
    static Primitives::TouchSettingsPage::TouchSettings toPage(const Backend::Types::TouchSettings& settings);
    static Backend::Types::TouchSettings toBackend(const Primitives::TouchSettingsPage::TouchSettings& settings,
                                                   const Backend::Types::TouchSettings& opened);

private:
    Backend::Types::tid_t tokenId;
    QString title;
    Primitives::TouchSettingsPage* page = nullptr;
    Backend::Types::TouchSettings opened;
};
