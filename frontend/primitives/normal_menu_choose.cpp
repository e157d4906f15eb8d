/*
 * Lays out the usable-token screen in two columns: a fixed-width menu column on the left and, on
 * the right, a page navigator that starts on an empty page. The column is built once from
 * TokenMenuInfo. Later changes come through updateState, which touches only the memory bar and the
 * four login lines. Menu entries sit in a button group keyed by MenuEntry, which showPage and
 * menuItem use to find the entry that matches a page. Clicks on entries, login lines and the copy
 * button are turned into signals or direct actions here.
 */
#include "frontend/primitives/normal_menu_choose.h"

#include "frontend/common/widget_utils.h"
#include "frontend/primitives/copy_button_without_text.h"
#include "frontend/primitives/help_links.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/login_info.h"
#include "frontend/primitives/memory_progress_bar.h"
#include "frontend/primitives/menu_item.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Primitives {

// The button group is created in the initializer list because buildColumn, called from the body,
// adds every menu entry to it.
NormalMenuChoose::NormalMenuChoose(const TokenMenuInfo& info, QWidget* parent)
    : BaseMenuChoose(parent)
    , items(new QButtonGroup(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The column sits in a container with a fixed horizontal policy, so the content side takes all
    // the extra width.
    columnContainer = new QWidget();
    columnContainer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* containerLayout = new QVBoxLayout(columnContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);
    column = buildColumn(info);
    containerLayout->addWidget(column);
    layout->addWidget(columnContainer);

    content = new QWidget();
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The navigator shows an empty page until showPage sets a real root.
    navigator_ = new PageNavigator(new Page::Empty());
    contentLayout->addWidget(navigator_);
    layout->addWidget(content);
}

QWidget* NormalMenuChoose::buildColumn(const TokenMenuInfo& info)
{
    auto* menu = new QWidget();
    menu->setFixedWidth(HelmParams::scaled(264));
    QPalette palette = menu->palette();
    // The column background is the palette's Window colour; setAutoFillBackground makes Qt paint
    // it.
    palette.setColor(QPalette::Window, HelmParams::instance().color(16));
    menu->setPalette(palette);
    menu->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(menu);
    const int margin = HelmParams::scaled(24);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);

    auto* itemLayout = new QVBoxLayout();
    itemLayout->setAlignment(Qt::AlignTop);
    itemLayout->setContentsMargins(0, 0, 0, 0);
    itemLayout->setSpacing(HelmParams::scaled(8));
    for (MenuEntry entry : {Certificates, AboutDevice, Administration}) {
        auto* item = new MenuItem(entry);
        // Each entry's group id is its MenuEntry, so items->button(entry) finds it again. The same
        // value is passed to MenuItem, whose icon map knows only 0, 1 and 2.
        items->addButton(item, entry);
        // The entry is captured by value, so each lambda reports its own entry.
        connect(item, &QAbstractButton::clicked, this, [this, entry] { emit itemChoosen(entry); });
        itemLayout->addWidget(item);
    }
    layout->addLayout(itemLayout);
    // The stretch pushes the login lines, model, serial and memory bar to the bottom of the
    // column.
    layout->addStretch(1);

    const TokenMenuState& state = info.state;
    // Listed in top-to-bottom order. loggedInAs 0 shows the user line, 1 shows the admin line, and
    // any other value shows neither. An unknown CryptoPro or PIN flag hides its line.
    const std::array<std::pair<int, bool>, 4> lines{{
        {LoginInfo::InstallCryptoPro, state.cspMissing.value_or(false)},
        {LoginInfo::ChangeUserPin, state.mustChangeUserPin.value_or(false)},
        {LoginInfo::UserLoggedIn, state.loggedInAs == 0},
        {LoginInfo::AdminLoggedIn, state.loggedInAs == 1},
    }};
    for (const auto& [kind, visible] : lines) {
        auto* line = new LoginInfo(kind);
        // Each of the four kinds appears once, so every slot of loginLines is filled before the
        // connects below read it.
        loginLines[kind] = line;
        // In the menu before it is shown: shown without a parent it would
        // open as a window of its own.
        layout->addWidget(line);
        line->setVisible(visible);
    }
    // The CryptoPro line's click opens the help article; it logs nobody out.
    connect(loginLines[LoginInfo::InstallCryptoPro], &QAbstractButton::clicked, this,
            [] { QDesktopServices::openUrl(cryptoProHelpLink()); });
    // The PIN line and both logged-in lines only forward to the base class's signals; nothing here
    // acts on them.
    connect(loginLines[LoginInfo::ChangeUserPin], &LoginInfo::changePinRequest, this,
            &BaseMenuChoose::changePinRequest);
    connect(loginLines[LoginInfo::UserLoggedIn], &LoginInfo::logout, this, &BaseMenuChoose::logout);
    connect(loginLines[LoginInfo::AdminLoggedIn], &LoginInfo::logout, this, &BaseMenuChoose::logout);

    layout->addSpacing(HelmParams::scaled(16));
    layout->addWidget(LabelBuilder()
                          .text(QString::fromStdString(info.modelName))
                          .colorId(8)
                          .pixelSize(HelmParams::scaled(16))
                          .weight(63)
                          .build(),
                      0, Qt::AlignLeft | Qt::AlignBottom);
    layout->addSpacing(HelmParams::scaled(4));

    auto* serialRow = new QWidget();
    auto* serialLayout = new QHBoxLayout(serialRow);
    serialLayout->setContentsMargins(0, 0, 0, 0);
    serialLayout->setSpacing(0);
    serialLayout->addWidget(LabelBuilder()
                                .text(QString::fromStdString(info.serialNumber))
                                .colorId(9)
                                .pixelSize(HelmParams::scaled(14))
                                .weight(50)
                                .lineHeight(HelmParams::scaled(20))
                                .build(),
                            0, Qt::AlignCenter);
    serialLayout->addSpacing(HelmParams::scaled(4));
    auto* copyButton = new CopyButtonWithoutText(nullptr, 1);
    serialLayout->addWidget(copyButton, 0, Qt::AlignCenter);
    // The serial is copied into the lambda, so the copy button still works after the info argument
    // is gone.
    connect(copyButton, &QAbstractButton::clicked, this,
            [serial = info.serialNumber] { copyToClipboard(serial); });
    layout->addWidget(serialRow, 0, Qt::AlignLeft);

    layout->addSpacing(HelmParams::scaled(16));
    // Free memory comes from the state and changes in updateState. The total is taken from info
    // once and is never updated.
    memoryBar = new MemoryProgressBar({state.freeMemoryKb, info.totalMemoryKb});
    layout->addWidget(memoryBar, 0, Qt::AlignBottom);
    return menu;
}

BaseMenuChoose::MenuEntry NormalMenuChoose::initialEntry() const
{
    return Certificates;
}

void NormalMenuChoose::updateState(const TokenMenuState& state)
{
    memoryBar->setFree(state.freeMemoryKb);
    // Both logged-in lines are set on each call, so a switch from user to admin fades one line out
    // and the other in.
    loginLines[LoginInfo::UserLoggedIn]->setVisibleAnimated(state.loggedInAs == 0);
    loginLines[LoginInfo::AdminLoggedIn]->setVisibleAnimated(state.loggedInAs == 1);
    // Unlike the other three lines, the CryptoPro line is shown or hidden at once, without a fade.
    loginLines[LoginInfo::InstallCryptoPro]->setVisible(state.cspMissing.value_or(false));
    loginLines[LoginInfo::ChangeUserPin]->setVisibleAnimated(state.mustChangeUserPin.value_or(false));
}

void NormalMenuChoose::showPage(PageNavigator::Page* page, MenuEntry entry)
{
    navigator_->setRootPage(page);
    // button() returns null for an entry that is not in the group, and then no item is checked. In
    // the exclusive group, checking one item unchecks the rest. setChecked emits no clicked, so
    // itemChoosen is not sent again.
    if (auto* item = items->button(entry))
        item->setChecked(true);
}

void NormalMenuChoose::clearPage()
{
    navigator_->setRootPage(nullptr);
}

PageNavigator* NormalMenuChoose::navigator() const
{
    return navigator_;
}

QWidget* NormalMenuChoose::menuColumn() const
{
    return column;
}

LoginInfo* NormalMenuChoose::loginLine(int kind) const
{
    // at() throws std::out_of_range for a kind outside 0 to 3.
    return loginLines.at(kind);
}

MenuItem* NormalMenuChoose::menuItem(MenuEntry entry) const
{
    // Null when no button has that id, and also when the button found is not a MenuItem.
    return qobject_cast<MenuItem*>(items->button(entry));
}

} // namespace Primitives
