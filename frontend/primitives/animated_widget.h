// A widget that keeps one parallel animation group per kind (a plain int) and
// hands it to whoever runs it. Kind 17 brings the widget in, kind 19 takes it
// out (LayoutAnimationDelegate plays them when it swaps two widgets).
#pragma once

#include <QAbstractAnimation>
#include <QMap>
#include <QParallelAnimationGroup>
#include <QWidget>

namespace Primitives {

class AnimatedWidget : public QWidget {
public:
    enum Kind { Show = 17, Hide = 19 };

    explicit AnimatedWidget(QWidget* parent = nullptr);
    ~AnimatedWidget() override;

    // The group of the kind, or the same (empty) default group for a kind
    // without one.
    virtual QParallelAnimationGroup* animation(int kind);
    // Adds the animation to the kind's group, which takes ownership.
    void addAnimation(int kind, QAbstractAnimation* animation);

protected:
    // One of the kind groups changed state.
    virtual void onAnimationStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);

private:
    QMap<int, QParallelAnimationGroup*> groups;
    QParallelAnimationGroup* defaultGroup;
};

} // namespace Primitives
