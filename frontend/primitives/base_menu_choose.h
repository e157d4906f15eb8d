// The menu of the chosen token beside the token list. The factory picks the
// kind from a plain record: the full menu with its page navigator, or a
// centred notice for the unsupported network model or an unreadable token.
// The menu knows nothing of the backend; it reports wishes as signals.
#pragma once

#include "frontend/primitives/page_navigator.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

namespace Primitives {

// The changing part of a token's menu, handed again on every change.
struct TokenMenuState {
    // 0 the User is logged in, 1 the Admin; empty when nobody is.
    std::optional<int> loggedInAs;
    std::optional<bool> mustChangeUserPin;
    // CryptoPro CSP objects are on the token but CryptoPro CSP is missing.
    std::optional<bool> cspMissing;
    std::uint32_t freeMemoryKb = 0;
};

struct TokenMenuInfo {
    std::string modelName;    // UTF-8
    std::string serialNumber; // UTF-8
    bool broken = false;      // reading the token's information failed
    bool unsupported = false; // the network model
    std::uint32_t totalMemoryKb = 0;
    TokenMenuState state;
};

class BaseMenuChoose : public QWidget {
    Q_OBJECT
public:
    enum MenuEntry : int { Certificates = 0, AboutDevice = 1, Administration = 2, None = 3 };
    Q_ENUM(MenuEntry)

    // Broken wins over unsupported; else the full menu.
    static BaseMenuChoose* create(const TokenMenuInfo& info, QWidget* parent = nullptr);

    explicit BaseMenuChoose(QWidget* parent = nullptr);

    // The entry to show first.
    virtual MenuEntry initialEntry() const = 0;
    virtual void updateState(const TokenMenuState& state);
    // Shows `page` (taken over) for `entry`.
    virtual void showPage(PageNavigator::Page* page, MenuEntry entry);
    virtual void clearPage();

signals:
    // The user chose a menu entry (also the one already chosen).
    void itemChoosen(Primitives::BaseMenuChoose::MenuEntry entry);
    // The user asked to log the token out.
    void logout();
    // The user asked to change the User PIN.
    void changePinRequest();
};

// The network model, which the program does not work with.
class TlsMenuChoose : public BaseMenuChoose {
public:
    explicit TlsMenuChoose(QWidget* parent = nullptr);
    MenuEntry initialEntry() const override;
};

// A token whose information could not be read.
class BrokenMenuChoose : public BaseMenuChoose {
public:
    explicit BrokenMenuChoose(QWidget* parent = nullptr);
    MenuEntry initialEntry() const override;
};

// A centred notice: kind 1 a failure picture, any other kind a warning.
QWidget* makeMessageBlock(int kind, const QString& text);

} // namespace Primitives
