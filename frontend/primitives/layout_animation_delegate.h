// Shows one child widget at a time and swaps it for another by playing the
// incoming widget's kind-17 (show) and the outgoing widget's kind-19 (hide)
// animations together (see AnimatedWidget). During a swap, asking for the
// incoming widget goes on, asking for the current one reverses the swap, and
// any other widget waits as the one pending swap (the latest request wins).
// Children always take the delegate's full size.
#pragma once

#include <QAbstractAnimation>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QLayout;

namespace Primitives {

class LayoutAnimationDelegate : public QWidget {
public:
    // The delegate's parent is the layout's widget (it does not add itself to
    // the layout); `initial`, when given, becomes the current child.
    LayoutAnimationDelegate(QLayout* layout, QWidget* initial);
    ~LayoutAnimationDelegate() override;

    void switchTo(QWidget* target);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    enum Direction { Forward = 0, Backward = 1 };

    // An animation of a child played in the swap group, and its owner.
    struct Lent {
        QPointer<QAbstractAnimation> animation;
        QPointer<QObject> owner;
    };

    void startTransition();
    void onTransitionFinished();
    void lend(QAbstractAnimation* animation);
    void releaseAnimations();

    QPointer<QWidget> current;
    QPointer<QWidget> incoming;
    QPointer<QWidget> pending;
    int direction = Forward;
    QParallelAnimationGroup* swapGroup;
    QVector<Lent> lent;
};

} // namespace Primitives
