// The side menu of the current token: built afresh when the current token
// changes, its state refreshed in place on logins and information changes,
// and the page of the chosen entry.
#include "frontend/app/main_window.h"

#include "backend/backend_interface.h"
#include "backend/log.h"
#include "backend/provider_types.h"
#include "frontend/app/main_window_openers.h"
#include "frontend/common/translation.h"

#include <QHBoxLayout>
#include <QLayoutItem>

#include <map>
#include <string>

namespace {

// Model-family names by token class, translated once on first use.
const std::map<int, std::string>& familyNames()
{
    // A static local, so it is built and translated only on the first call; later language changes
    // do not reach these names.
    static const std::map<int, std::string> names = {
        {0, translateToQString("Zorvana VPX 2.0").toStdString()},
        {1, translateToQString("Zorvana VPX 3.0").toStdString()},
        {2, translateToQString("Zorvana Mini").toStdString()},
        {3, translateToQString("Zorvana Net").toStdString()},
        {4, translateToQString("Unknown Zorvana").toStdString()},
    };
    return names;
}

Primitives::TokenMenuState readMenuState(Backend::Types::tid_t tid, const Backend::Types::Token& record)
{
    Primitives::TokenMenuState state;
    switch (Backend::getAccessLevel(tid)) {
    case Backend::Types::Token::AccessLevel::Admin:
        state.loggedInAs = 1;
        break;
    case Backend::Types::Token::AccessLevel::User:
        state.loggedInAs = 0;
        break;
    // Not logged in leaves loggedInAs at its default.
    case Backend::Types::Token::AccessLevel::NotLoggedIn:
        break;
    }
    // For tokens without PIN expiry, mustChangeUserPin keeps its default.
    if (record.pinExpirySupported) state.mustChangeUserPin = record.userPinExpired;
    // A token reporting more used than total memory shows none free.
    const std::uint64_t freeBytes = record.totalMemory > record.usedMemory ? record.totalMemory - record.usedMemory : 0;
    // Shifting by 10 divides by 1024 and rounds down: 5000 free bytes give 4 KB.
    state.freeMemoryKb = static_cast<std::uint32_t>(freeBytes >> 10);
    state.cspMissing = Backend::hasForeignObjects(Backend::ProviderType::CryptoPro, tid);
    return state;
}

} // namespace

void MainWindow::updateMenuChoose(bool keepPage)
{
    if (!currentToken) return;
    const Backend::Types::tid_t tid = *currentToken;
    const auto& names = familyNames();

    Primitives::TokenMenuInfo info;
    try {
        const Backend::Types::Token record = Backend::getTokenInfo(tid);
        // Read before the keepPage branch, so a refresh and a rebuild use the same state.
        const Primitives::TokenMenuState state = readMenuState(tid, record);
        if (keepPage) {
            // A refresh never creates a menu; with none shown it does nothing.
            if (menu != nullptr) menu->updateState(state);
            return;
        }
        const auto family = names.find(record.tokenClass);
        // A token class missing from the table gets an empty model name.
        info.modelName = family != names.end() ? family->second : std::string();
        info.serialNumber = std::to_string(record.serialNumber);
        info.unsupported = record.tokenClass == 3;
        info.totalMemoryKb = static_cast<std::uint32_t>(record.totalMemory >> 10);
        info.state = state;
    } catch (const std::exception& e) {
        Backend::log("Token menu: reading the token failed", e.what());
        // On a refresh a failed read leaves the shown menu as it is; on a rebuild a placeholder
        // menu marked broken takes its place.
        if (keepPage) return;
        // Reset first, because fields set before the throw would otherwise remain.
        info = Primitives::TokenMenuInfo{};
        info.modelName = translateToQString("The name of the model is not defined").toStdString();
        info.serialNumber = translateToQStringWithContext("Serial number", "not defined").toStdString();
        info.broken = true;
    }

    Primitives::BaseMenuChoose* newMenu = Primitives::BaseMenuChoose::create(info);
    connectMenu(newMenu);
    if (menu != nullptr) {
        // replaceWidget hands back the old layout item for the caller to delete. The old menu
        // itself is deleted later, since it may be the sender of the signal being handled.
        delete managementLayout->replaceWidget(menu, newMenu, Qt::FindDirectChildrenOnly);
        menu->deleteLater();
    } else {
        managementLayout->addWidget(newMenu);
    }
    menu = newMenu;
    // A freshly built menu opens the page of its initial entry at once.
    onMenuChoosen(menu->initialEntry());
}

void MainWindow::connectMenu(Primitives::BaseMenuChoose* newMenu)
{
    connect(newMenu, &Primitives::BaseMenuChoose::changePinRequest, this, &MainWindow::openChangeUserPin);
    connect(newMenu, &Primitives::BaseMenuChoose::itemChoosen, this, &MainWindow::onMenuChoosen);
    connect(newMenu, &Primitives::BaseMenuChoose::logout, this, [this] {
        if (!currentToken) return;
        try {
            Backend::logout(*currentToken);
        } catch (...) {
            Backend::log("logout failed");
        }
    });
}

void MainWindow::onMenuChoosen(Primitives::BaseMenuChoose::MenuEntry entry)
{
    // The menu is null until the first build, so entries chosen before then are ignored.
    if (!currentToken || menu == nullptr) return;
    try {
        Primitives::PageNavigator::Page* page = Openers::createMenuPage(entry, *currentToken);
        // A null page, as for None, leaves the shown page unchanged.
        if (page != nullptr) menu->showPage(page, entry);
    } catch (const std::exception& e) {
        Backend::log("Opening a page failed", e.what());
    }
}

void MainWindow::onCurrentTokenUpdated()
{
    // keepPage true: only the state of the shown menu is refreshed, and its page stays open.
    updateMenuChoose(true);
}
