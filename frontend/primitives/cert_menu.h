// The pop-up menu of actions on one certificate or key pair: its entries top
// to bottom in a white rounded frame. It opens at the pointer (to the left of
// it near the right screen edge, above it near the bottom), fading and
// sliding in, and closes the reverse way when an entry is clicked or the user
// clicks outside it.
#pragma once

#include <QWidget>

#include <vector>

class QPropertyAnimation;

namespace Primitives {

class CertMenuEntry;

class CertMenu : public QWidget {
    Q_OBJECT
public:
    // Takes the entries over; the parent is the object the menu acts on.
    CertMenu(const std::vector<CertMenuEntry*>& entries, QWidget* parent);

    // Between appear and disappear.
    bool isOpen() const;

public slots:
    void appear();
    void disappear();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void runAnimations(bool forward);

    QPropertyAnimation* opacityAnimation;
    QPropertyAnimation* geometryAnimation;
    bool open = false;
};

} // namespace Primitives
