// The base of every dialog page: an optional header, one content widget and a
// row of buttons at the bottom, top to bottom. The page reports "back" and
// "close" through signals; the dialog it sits in acts on them.
#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <utility>

class QHBoxLayout;
class QVBoxLayout;

namespace Primitives {

class DialogHeader;
class TextButton;

class DialogPage : public QWidget {
    Q_OBJECT
public:
    explicit DialogPage(QWidget* parent = nullptr);
    // With a header: (title, description).
    DialogPage(const std::pair<QString, QString>& header, QWidget* parent = nullptr);

    // The theme's page margins, scaled: what page content is laid out within.
    static QMargins pageContentMargins();

    // Puts the content under the header; a second call takes the place of the
    // first content, which is hidden and deleted later.
    void setContent(QWidget* content);
    // The same with `inner` in a scroll area, for content that may be taller
    // than the dialog.
    void setScrolledContent(QWidget* inner);
    QWidget* content() const;
    DialogHeader* header() const;

    // Buttons go to the bottom row in the order added: one stands centred,
    // two or more are spread from the left edge to the right edge.
    // A Primary button; the caller connects its clicked.
    TextButton* addButton(const QString& text);
    // A Primary button that asks to go back.
    TextButton* addBackButton(const QString& text);
    // A Secondary button that asks to close the dialog.
    TextButton* addCloseButton(const QString& text);

    // Swaps a widget of the button row for another; the old one is hidden and
    // stays a child of the page, so it can be swapped back. Swapping a pair
    // that is already swapped does nothing. Returns the replacement.
    QWidget* replaceButton(QWidget* old, QWidget* replacement);
    // The same with a new Primary button.
    TextButton* replaceWithButton(QWidget* old, const QString& text);

signals:
    // The user asks to return to the previous page.
    void backRequested();
    // The user asks to close the whole dialog.
    void closeRequested();

private:
    TextButton* appendButton(TextButton* button);
    bool rowContains(QWidget* widget) const;

    QVBoxLayout* mainLayout;
    QHBoxLayout* buttonRow;
    DialogHeader* header_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace Primitives
