// The full menu of a usable token: the menu column (entries, login lines,
// model, serial with a copy button, memory bar) and the page navigator that
// shows the chosen entry's page.
#pragma once

#include "frontend/primitives/base_menu_choose.h"

#include <array>

class QButtonGroup;

namespace Primitives {

class LoginInfo;
class MemoryProgressBar;
class MenuItem;

class NormalMenuChoose : public BaseMenuChoose {
public:
    NormalMenuChoose(const TokenMenuInfo& info, QWidget* parent = nullptr);

    MenuEntry initialEntry() const override;
    void updateState(const TokenMenuState& state) override;
    void showPage(PageNavigator::Page* page, MenuEntry entry) override;
    void clearPage() override;

    PageNavigator* navigator() const;
    QWidget* menuColumn() const;
    LoginInfo* loginLine(int kind) const;
    MenuItem* menuItem(MenuEntry entry) const;

private:
    QWidget* buildColumn(const TokenMenuInfo& info);

    PageNavigator* navigator_;
    QWidget* column;
    QWidget* content;
    QWidget* columnContainer;
    // By LoginInfo::Kind.
    std::array<LoginInfo*, 4> loginLines{};
    MemoryProgressBar* memoryBar = nullptr;
    QButtonGroup* items;
};

} // namespace Primitives
