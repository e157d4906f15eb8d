// The token list following the token events, and the current token.
#include "frontend/app/main_window.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "frontend/common/token_model_names.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/layout_animation_delegate.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/preview.h"
#include "frontend/primitives/token_list.h"
#include "frontend/primitives/token_management_panel.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

namespace {

using Backend::Types::tid_t;

// An empty label becomes the translated "Not set", so a tile never shows a blank name.
QString labelOrNotSet(const std::string& label)
{
    return label.empty() ? translateToQString("Not set") : QString::fromStdString(label);
}

// True when any of the record's interface codes appears in `codes`, and false for a record with no
// interfaces; for example, interfaces {Usb} checked against {InterfaceNfc, InterfaceNfc2} gives
// false.
bool supports(const Backend::Types::Token& record, std::initializer_list<int> codes)
{
    return std::any_of(record.interfaces.begin(), record.interfaces.end(), [&codes](int code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    });
}

// The checks run in order and the first match wins: tokenClass 4 and 3 decide before any interface
// is looked at, and class 1 with flash decides before NFC. For example, class 1 without flash and
// interfaces {InterfaceNfc2, InterfaceUsb} gives NfcUsb, while interfaces {InterfaceIso} alone
// give Iso.
Primitives::Token::ImageType imageOf(const Backend::Types::Token& record)
{
    using Primitives::Token;
    if (record.tokenClass == 4) return Token::Other;
    if (record.tokenClass == 3) return Token::Tls;
    if (record.tokenClass == 1 && record.hasFlash) return Token::UsbFlash;
    const bool nfc = supports(record, {Backend::Types::InterfaceNfc, Backend::Types::InterfaceNfc2});
    const bool usb = supports(record, {Backend::Types::InterfaceUsb});
    if (nfc) return usb ? Token::NfcUsb : Token::Nfc;
    if (usb) return Token::Usb;
    if (supports(record, {Backend::Types::InterfaceIso})) return Token::Iso;
    return Token::Other;
}

void logForToken(const char* message, tid_t tid)
{
    // The tid is appended in decimal straight after the message, so each message ends with its own
    // ": " separator.
    Backend::log(std::string(message) + std::to_string(tid));
}

} // namespace

Primitives::TokenItem MainWindow::makeTokenListEntry(tid_t tid, const Backend::Types::Token& record)
{
    Primitives::TokenItem item;
    item.tid = tid;
    item.name = labelOrNotSet(record.label);
    // The model variant holds either a ready string or a number; both branches return a QString,
    // so the generic lambda has one return type for std::visit.
    item.model = std::visit(
        [](const auto& model) {
            if constexpr (std::is_same_v<std::decay_t<decltype(model)>, std::string>) {
                return QString::fromStdString(model);
            } else {
                // A number outside the name table shows the unknown model's name.
                return QString::fromStdString(tokenModelName(model));
            }
        },
        record.model);
    item.image = imageOf(record);
    return item;
}

void MainWindow::onTokenAdded(tid_t tid)
{
    Backend::Types::Token record{};
    // A backend interface failure drops the event entirely, so no map entry and no tile are made
    // for that tid.
    try {
        record = Backend::getTokenInfo(tid);
    } catch (const Backend::BackendInterfaceException&) {
        logForToken("getTokenInfo failed for token with tid: ", tid);
        return;
    } catch (...) {
        logForToken("getTokenInfo failed for token with tid: ", tid);
    }

    if (tokens.contains(tid)) {
        // Announced twice at start: the newer record, still one tile.
        tokens[tid] = record;
        return;
    }
    // The tid goes to the back of `tokenOrder`, which keeps `tokenOrder.front()` the oldest
    // remaining token for the fallback in onTokenRemoved.
    tokenOrder.push_back(tid);
    tokens.emplace(tid, record);
    tokenList->addToken(makeTokenListEntry(tid, record));

    // currentToken is set before updateMenuChoose and the panel switch run, so both calls already
    // see the new token.
    if (!currentToken) {
        currentToken = tid;
        tokenList->selectToken(tid);
        updateMenuChoose(false);
        contentSwitcher->switchTo(managementPanel);
    }
}

void MainWindow::onTokenRemoved(tid_t tid)
{
    // An unknown tid is ignored, so a repeated removal event changes nothing.
    if (!tokens.contains(tid)) return;
    tokenOrder.remove(tid);
    tokens.erase(tid);
    tokenList->removeToken(tid);

    // The comparison must come before currentToken is reassigned below; otherwise a message box
    // for the removed token would stay open.
    if (messageBox != nullptr && currentToken == tid) emit messageBox->closeMessageBox();

    // When the last tile is gone, any dialog closes without a message. Otherwise only a dialog
    // bound to the removed token closes and is followed by the disconnection message; dialogs
    // bound to other tokens stay open.
    if (tokenList->tokens().empty()) {
        closeDialog();
    } else if (dialog != nullptr && dialogToken == tid) {
        closeDialog();
        showMessage(translateToQString("The device may be working incorrectly or was disconnected"),
                    translateToQString("Work with Zorvana is interrupted"), false);
    }

    if (currentToken == tid) {
        if (!tokens.empty()) {
            // For example, with tokens added as 5, 7, 9 and 7 current, removing 7 selects 5.
            currentToken = tokenOrder.front();
            tokenList->selectToken(*currentToken);
            updateMenuChoose(false);
        } else {
            currentToken.reset();
            if (menu != nullptr) menu->clearPage();
            contentSwitcher->switchTo(preview);
        }
    }
}

void MainWindow::onTokenUpdated(tid_t tid)
{
    // A token that never got listed has no tile to update: an entry without
    // one would only be a record nobody shows.
    if (!tokens.contains(tid)) return;
    // The signal goes out before the record below is re-read; the Administration and Certificates
    // pages react to it by querying the backend themselves, not this map.
    if (currentToken == tid) emit tokenUpdated();

    Backend::Types::Token record;
    try {
        record = Backend::getTokenInfo(tid);
    } catch (...) {
        logForToken("Work with Zorvana is interrupted. tid: ", tid);
        // On failure, the stored record and the tile both keep their old values.
        return;
    }
    // Only the tile's name is refreshed; its model and image stay as they were when the token was
    // added.
    tokenList->updateToken(tid, labelOrNotSet(record.label));
    tokens[tid] = std::move(record);
}

void MainWindow::onTokenChoosen(tid_t tid)
{
    // Choosing the token that is already current does not rebuild the menu.
    if (currentToken == tid) return;
    currentToken = tid;
    updateMenuChoose(false);
}
