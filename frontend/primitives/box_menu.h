// The drop-down list of ComboBox: a frameless white popup that fades in while
// sliding up into place under the bottom-right corner of its parent button,
// holding one BoxMenuEntry per choice; five rows show, more scroll.
#pragma once

#include <QStringList>
#include <QWidget>

class QPropertyAnimation;
class QVBoxLayout;

namespace Primitives {

class BoxMenuEntry;

class BoxMenu : public QWidget {
    Q_OBJECT
public:
    // `size`: the list's width and the height of one entry, widget pixels.
    // The first entry starts chosen.
    BoxMenu(const QStringList& entries, QSize size, QWidget* parent);

    // Picks the first entry with exactly this text and emits entryChosen for
    // it (also when it is the chosen one already); other texts do nothing.
    void select(const QString& text);
    QList<BoxMenuEntry*> entries() const;
    // Between appear and disappear.
    bool isShown() const;

public slots:
    void appear();
    void disappear();

signals:
    // The list started closing (emitted at once, not when the fade ends).
    void disappeared();
    // An entry was chosen; carries its text.
    void entryChosen(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void runAnimations(bool forward);

    QVBoxLayout* entriesLayout;
    QPropertyAnimation* fade;
    QPropertyAnimation* slide;
    bool shown = false;
};

} // namespace Primitives
