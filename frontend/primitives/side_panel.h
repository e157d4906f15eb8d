// The panel that slides in from the right edge of its parent (the main
// window) and hosts the open dialog. A click beside it or Escape asks its
// owner to close it (closePanelRequested); it never closes itself.
#pragma once

#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace Primitives {

class SidePanel : public QWidget {
    Q_OBJECT
public:
    // Created hidden; watches the parent's mouse presses, Escape, moves and
    // resizes.
    explicit SidePanel(QWidget* parent = nullptr);

    // Hosts `widget`, scheduling the one hosted before for deletion.
    void setWidget(QWidget* widget);
    void showPanel();
    // Slides out, hides, then calls onHidden; a hidden panel does nothing.
    void hidePanel(std::function<void()> onHidden = {});

    QPropertyAnimation* slideAnimation() const;

signals:
    // A press on the parent outside the panel, or Escape on the parent.
    void closePanelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSlideGeometry();

    QPropertyAnimation* slide;
    int panelWidth;
};

} // namespace Primitives
