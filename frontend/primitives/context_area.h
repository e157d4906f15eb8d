// The bar above a content page: a back button, the page title and, at the
// right, the page's context actions as small icon buttons with thin dividers.
// Every click is reported through the one signal buttonPressed.
#pragma once

#include <QWidget>

#include <list>
#include <map>

class QHBoxLayout;
class QSpacerItem;

namespace Primitives {

class IconButton;
class Label;

class ContextArea : public QWidget {
    Q_OBJECT
public:
    enum ItemType : int { Refresh = 0, Import = 1, Export = 2, Delete = 3, View = 4, Copy = 5, Back = 6, Divider = 7 };
    Q_ENUM(ItemType)

    // One entry of a page's button row; a disabled one is dimmed and silent.
    struct Button {
        ItemType type = Refresh;
        bool enabled = true;

        bool operator==(const Button&) const = default;
    };

    explicit ContextArea(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& text);
    // The back button and the gap behind it.
    void setBackButtonVisible(bool visible);
    // Rebuilds the row in list order; the old buttons go through the event
    // loop, so a click handler may call this. An entry of a type the bar does
    // not know is left out.
    void setButtons(const std::list<Button>& entries);

    // The buttons now in the row, by type (a later entry of a type wins).
    const std::map<ItemType, IconButton*>& rowButtons() const;
    IconButton* backButton() const;

signals:
    // An enabled row button or the back button was clicked.
    void buttonPressed(Primitives::ContextArea::ItemType type);

private:
    std::map<ItemType, IconButton*> buttons;
    QHBoxLayout* buttonsLayout;
    IconButton* backButton_;
    QSpacerItem* backSpacer;
    Label* title;
};

} // namespace Primitives
