// The program's only top-level window. It starts the backend, lists the
// connected tokens, shows the side menu and pages of the chosen one, and hosts
// what the user opens: one dialog at a time in the side panel, one message
// box at a time, and the dim overlay behind both. Token events reach it from
// the front-end token monitor (main_window_tokens.cpp); the side menu is
// rebuilt in main_window_menu.cpp; dialogs, messages and the dim live in
// main_window_hosting.cpp.
#pragma once

#include "backend/token_types.h"
#include "backend/types.h"
#include "frontend/app/utils/token_monitor.h"
#include "frontend/primitives/base_menu_choose.h"
#include "frontend/primitives/token.h"

#include <QColor>
#include <QWidget>

#include <list>
#include <map>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace Primitives {
class AppHeader;
class Dialog;
class LayoutAnimationDelegate;
class MessageBox;
class Preview;
class SidePanel;
class SmartPropertyAnimation;
class TokenList;
class TokenManagementPanel;
} // namespace Primitives

class MainWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor dimColor READ dimColor WRITE setDimColor)
public:
    // Starts the backend and the token monitoring; when the backend cannot
    // start, the window shows the backend-error screen and nothing else.
    MainWindow();
    // Waits for the background calls still running, stops the backend, then
    // joins the monitor thread.
    ~MainWindow() override;

    // Takes the dialog over and slides it in; `token` is the token it works
    // on (none for About and Settings). A null dialog opens nothing.
    void showDialog(Primitives::Dialog* dialog, std::optional<Backend::Types::tid_t> token);
    // A message box over the dimmed window, unless one is shown already;
    // `offerChange` adds "Change", which opens the User PIN change.
    void showMessage(const QString& text, const QString& title, bool offerChange);

    static Primitives::TokenItem makeTokenListEntry(Backend::Types::tid_t tid, const Backend::Types::Token& record);

    QColor dimColor() const;
    void setDimColor(const QColor& color);

    // What the window shows now.
    std::optional<Backend::Types::tid_t> currentTokenId() const { return currentToken; }
    const std::list<Backend::Types::tid_t>& listedTokens() const { return tokenOrder; }
    QWidget* hostedDialog() const { return dialog; }
    std::optional<Backend::Types::tid_t> hostedDialogToken() const { return dialogToken; }
    Primitives::MessageBox* shownMessageBox() const { return messageBox; }
    Primitives::BaseMenuChoose* sideMenu() const { return menu; }
    bool isBackendStarted() const { return backendStarted; }

signals:
    // Control mode was switched on or off.
    void godModeChanged();
    // The current token's information changed; also emitted from pool
    // threads, so receivers on the GUI thread get it queued.
    void tokenUpdated();

public slots:
    void onTokenAdded(Backend::Types::tid_t tid);
    void onTokenRemoved(Backend::Types::tid_t tid);
    // The user clicked a token's tile.
    void onTokenChoosen(Backend::Types::tid_t tid);
    void onTokenUpdated(Backend::Types::tid_t tid);
    void onCurrentTokenUpdated();
    void onMenuChoosen(Primitives::BaseMenuChoose::MenuEntry entry);
    void closeDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Construction after the backend started.
    void buildTokenArea(QWidget* shadow);
    void buildDialogHost();
    void connectMonitor();

    void updateMenuChoose(bool keepPage);
    void connectMenu(Primitives::BaseMenuChoose* newMenu);
    // Whether a dialog opened.
    bool openChangeUserPin();
    void showAbout();
    void showSettings();
    void setDimmed(bool on);
    void showMessageBox(const QString& text, const QString& title, bool offerChange);
    void closeMessageBox();

    QHBoxLayout* managementLayout = nullptr;
    Primitives::TokenList* tokenList = nullptr;
    Primitives::BaseMenuChoose* menu = nullptr;
    Primitives::MessageBox* messageBox = nullptr;
    Utils::TokenMonitor monitor;
    std::optional<Backend::Types::tid_t> currentToken;
    Primitives::AppHeader* header = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    Primitives::SidePanel* sidePanel = nullptr;
    QWidget* dialog = nullptr;
    std::optional<Backend::Types::tid_t> dialogToken;
    QWidget* overlay = nullptr;
    std::map<Backend::Types::tid_t, Backend::Types::Token> tokens;
    std::list<Backend::Types::tid_t> tokenOrder;
    bool backendStarted = false;
    Primitives::SmartPropertyAnimation* dimAnimation = nullptr;
    QColor dimColor_;
    Primitives::Preview* preview = nullptr;
    Primitives::TokenManagementPanel* managementPanel = nullptr;
    Primitives::LayoutAnimationDelegate* contentSwitcher = nullptr;
};

// The one main window; set when it is built, before the backend starts.
MainWindow* getMainWindow();
