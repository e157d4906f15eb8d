// The left column of the main window: one tile per connected token, scrolled,
// with the expander at its foot that switches every tile between the compact
// and the extended look. Reports the tile the user picks by token id.
#pragma once

#include "frontend/primitives/token.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QButtonGroup;
class QVBoxLayout;

namespace Primitives {

class TokenListExpander;

class TokenList : public QWidget {
    Q_OBJECT
public:
    explicit TokenList(const std::vector<TokenItem>& initial, QWidget* parent = nullptr);

    // Appends a tile in the current look. The caller lists each id once.
    void addToken(const TokenItem& item);
    // These act on the first tile with the id; an id not listed changes nothing.
    void removeToken(std::uint64_t tid);
    void selectToken(std::uint64_t tid);
    void updateToken(std::uint64_t tid, const QString& name);

    bool isExtended() const;
    // The tiles in list order.
    const std::vector<Token*>& tokens() const;
    TokenListExpander* expander() const;

public slots:
    // Switches every tile to the other look.
    void extend();

signals:
    // The tile of this token was clicked (also when it already was the current one).
    void tokenChoosen(std::uint64_t tid);

private:
    Token* find(std::uint64_t tid) const;

    bool extended = false;
    QButtonGroup* group;
    QVBoxLayout* tokenLayout;
    std::vector<Token*> buttons;
    TokenListExpander* expander_;
};

} // namespace Primitives
