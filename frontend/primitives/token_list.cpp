/*
 * Keeps one checkable Token tile per id in an exclusive button group, stacked in a vertical layout
 * inside a scroll area, with the expander below. The vector buttons holds the tiles in list order
 * and is what every lookup searches, while the group keeps at most one tile checked. A tile click
 * becomes tokenChoosen with that tile's id. The expander's click flips the shared extended flag
 * and the look of every tile.
 */
#include "frontend/primitives/token_list.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/scroll_area.h"
#include "frontend/primitives/token_list_expander.h"

#include <QButtonGroup>
#include <QVBoxLayout>

#include <algorithm>

namespace Primitives {

TokenList::TokenList(const std::vector<TokenItem>& initial, QWidget* parent)
    : QWidget(parent)
    , group(new QButtonGroup(this))
    , tokenLayout(new QVBoxLayout())
{
    // Receivers may sit behind a queued connection.
    qRegisterMetaType<std::uint64_t>("std::uint64_t");
    group->setExclusive(true);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, HelmParams::scaled(24));

    auto* content = new QWidget();
    content->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addLayout(tokenLayout);
    // The stretch under the tiles pushes them to the top when the list is shorter than the scroll
    // area.
    contentLayout->addStretch(1);

    auto* scrollArea = new ScrollArea();
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scrollArea->setWidget(content);

    const int margin = HelmParams::scaled(24);
    tokenLayout->setContentsMargins(margin, margin, margin, margin);
    tokenLayout->setSpacing(HelmParams::scaled(12));

    for (const TokenItem& item : initial) {
        addToken(item);
    }

    outer->addWidget(scrollArea, 0, Qt::AlignHCenter);
    expander_ = new TokenListExpander();
    outer->addWidget(expander_, 0, Qt::AlignHCenter | Qt::AlignBottom);
    // The expander turns its own arrow on this same click, so its look and extended flip together
    // from the same false start.
    connect(expander_, &QAbstractButton::clicked, this, &TokenList::extend);
}

void TokenList::addToken(const TokenItem& item)
{
    // New tiles take the current look, so a tile added while extended matches the others.
    auto* token = new Token(item, extended);
    buttons.push_back(token);
    connect(token, &QAbstractButton::clicked, this, [this, token] { emit tokenChoosen(token->tid()); });
    tokenLayout->addWidget(token, 0, Qt::AlignLeft | Qt::AlignTop);
    group->addButton(token);
}

void TokenList::removeToken(std::uint64_t tid)
{
    const auto found = std::find_if(buttons.begin(), buttons.end(), [tid](Token* t) { return t->tid() == tid; });
    if (found == buttons.end()) {
        return;
    }
    Token* token = *found;
    tokenLayout->removeWidget(token);
    group->removeButton(token);
    token->hide();
    // The tile is taken out of the layout and the group and hidden at once; deleteLater leaves the
    // delete to the event loop, after the current event is done.
    token->deleteLater();
    buttons.erase(found);
}

void TokenList::selectToken(std::uint64_t tid)
{
    if (Token* token = find(tid)) {
        group->setExclusive(true);
        // setChecked raises no clicked, so choosing a tile from code sends no tokenChoosen.
        token->setChecked(true);
    }
}

void TokenList::updateToken(std::uint64_t tid, const QString& name)
{
    if (Token* token = find(tid)) {
        token->setName(name);
    }
}

bool TokenList::isExtended() const
{
    return extended;
}

const std::vector<Token*>& TokenList::tokens() const
{
    return buttons;
}

TokenListExpander* TokenList::expander() const
{
    return expander_;
}

void TokenList::extend()
{
    extended = !extended;
    for (Token* token : buttons) {
        token->setExtended(extended);
    }
}

Token* TokenList::find(std::uint64_t tid) const
{
    const auto found = std::find_if(buttons.begin(), buttons.end(), [tid](Token* t) { return t->tid() == tid; });
    return found != buttons.end() ? *found : nullptr;
}

} // namespace Primitives
