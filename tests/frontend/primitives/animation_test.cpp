/*
 * Checks the animation primitives, using an object with a plain int property as the target.
 * SmartPropertyAnimation maps state numbers to values and falls back to state 0. AnimatedButton
 * runs one such animation per property, lets a hover run finish before leaving, and lets checking
 * interrupt it. LayoutAnimationDelegate swaps pages in a layout through their Show and Hide
 * animations, queuing a third page and reversing when switched back. AnimatedWidget groups
 * animations by kind, and OpacityAnimation keeps nested opacity effects from acting at once.
 */
#include "frontend/primitives/animated_button.h"
#include "frontend/primitives/animated_widget.h"
#include "frontend/primitives/layout_animation_delegate.h"
#include "frontend/primitives/opacity_animation.h"
#include "frontend/primitives/smart_property_animation.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Primitives::AnimatedButton;
using Primitives::AnimatedWidget;
using Primitives::SmartPropertyAnimation;

// The animations here last 100 to 200 ms; this upper bound on each wait only matters on a slow
// machine.
constexpr int waitMs = 3000;

class Target : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
public:
    int value() const { return value_; }
    void setValue(int v) { value_ = v; }

private:
    // Starting at -1 makes a value no animation ever wrote show up as -1.
    int value_ = -1;
};

// A button with three animated properties.
class Button : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(int a MEMBER a)
    Q_PROPERTY(int b MEMBER b)
    Q_PROPERTY(int c MEMBER c)
public:
    explicit Button(QWidget* parent = nullptr)
        : AnimatedButton(parent)
    {
        setCheckable(true);
        // In the tests below, a hover ends at state 2's value of 100, and checking without a hover
        // ends at state 1's value of 50.
        first = addAnimation("a", 200, {{0, 0}, {1, 50}, {2, 100}});
        // b and c have no state 1 entry, so in that state they fall back to their state 0 value of
        // 0.
        addAnimation("b", 200, {{0, 0}, {2, 10}});
        addAnimation("c", 200, {{0, 0}, {2, 20}});
        // Sets every property to its current state's value at once, so a, b and c start at 0
        // instead of -1.
        applyStateImmediately();
    }
    void hover(bool on)
    {
        // Setting WA_UnderMouse makes the button read as hovered without a real mouse; the Enter
        // or Leave event then triggers its state change.
        setAttribute(Qt::WA_UnderMouse, on);
        QEvent event(on ? QEvent::Enter : QEvent::Leave);
        QApplication::sendEvent(this, &event);
    }

    SmartPropertyAnimation* first;
    int a = -1;
    int b = -1;
    int c = -1;

protected:
    // Nothing is painted, so the test needs no style or window.
    void paintEvent(QPaintEvent*) override {}
};

TEST(SmartPropertyAnimation, StatesWithoutValueFallBackToStateZero)
{
    Target target;
    auto* animation = new SmartPropertyAnimation(&target, "value", 200, {{0, 10}, {2, 20}});
    // State 4 has no entry, so it falls back to state 0's value of 10.
    animation->setStateImmediately(4);
    EXPECT_EQ(target.value(), 10);
    animation->setStateImmediately(2);
    EXPECT_EQ(target.value(), 20);
    animation->animateToState(2);
    // Although the value is already 20, the animation still starts because setStateImmediately
    // does not record the state it set.
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running) << "the immediate state is not remembered";
    QSignalSpy finished(animation, &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(target.value(), 20);
    animation->animateToState(4);
    // Animating to the unknown state 4 takes state 0's 10 as its end value.
    EXPECT_EQ(animation->endValue().toInt(), 10);

    Target bare;
    // Without a state 0 entry, an unknown state has nothing to fall back to: no run starts and the
    // value stays -1.
    auto* withoutZero = new SmartPropertyAnimation(&bare, "value", 200, {{2, 20}});
    withoutZero->animateToState(4);
    withoutZero->setStateImmediately(4);
    EXPECT_EQ(withoutZero->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(bare.value(), -1);
}

TEST(AnimatedButton, FinishSignalsOncePerAnimationThatRan)
{
    Button button;
    QSignalSpy finished(&button, &AnimatedButton::animFinished);
    button.hover(true);
    // Each of the three animations signals once. The extra 50 ms wait checks that no fourth signal
    // follows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() >= 3; }, waitMs));
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 3);
    EXPECT_EQ(button.a, 100);
    EXPECT_EQ(button.c, 20);
}

TEST(AnimatedButton, LeavingWaitsForTheHoverAnimationToEnd)
{
    Button button;
    button.hover(true);
    // Leaving right after entering does not turn the hover run around. It finishes at 100, and a
    // second run back to 0 then starts, so finished is waited for twice.
    button.hover(false);
    EXPECT_EQ(button.first->endValue().toInt(), 100) << "the hover run goes on";
    QSignalSpy finished(button.first, &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(button.a, 100) << "it did not turn half-way";
    EXPECT_EQ(button.first->state(), QAbstractAnimation::Running);
    EXPECT_EQ(button.first->endValue().toInt(), 0);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(button.a, 0);
}

TEST(AnimatedButton, CheckingInterruptsTheRunningAnimation)
{
    Button button;
    button.hover(true);
    button.hover(false);
    // Checking while the hover run is still going retargets it at once to state 1's 50. b ends at
    // its state 0 value of 0, although the hover run was heading for 10.
    button.setChecked(true);
    EXPECT_EQ(button.first->state(), QAbstractAnimation::Running);
    EXPECT_EQ(button.first->endValue().toInt(), 50) << "checked starts at once";
    QSignalSpy finished(button.first, &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(button.a, 50);
    EXPECT_EQ(button.b, 0) << "checked has no value of its own for b";
}

class PressRecorder : public QWidget {
public:
    // Counts the presses that reach the parent, showing whether the button let them through.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(AbstractButton, DisabledPassesPressesOnAndEnterClicksOnlyWhenAsked)
{
    PressRecorder parent;
    auto* button = new Button(&parent);
    button->resize(40, 20);
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // An enabled button consumes the press itself.
    EXPECT_EQ(parent.presses, 0);
    button->setEnabled(false);
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A disabled button passes the press on to its parent.
    EXPECT_EQ(parent.presses, 1);

    button->setEnabled(true);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key_Return);
    // Return does nothing by default. After setClickOnEnter, both Return and the keypad Enter
    // click, giving 2.
    EXPECT_EQ(clicked.count(), 0);
    button->setClickOnEnter(true);
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    EXPECT_EQ(clicked.count(), 2);
}

// A page of the delegate: its kind 17 and 19 animations move a value.
class Page : public AnimatedWidget {
public:
    Page()
    {
        // Show moves the target's value from 0 to 1 and Hide from 1 to 0, each over 200 ms.
        addAnimation(Show, animate(0, 1));
        addAnimation(Hide, animate(1, 0));
    }
    // A page is idle only when both its Show and Hide runs have stopped.
    bool idle() { return animation(Show)->state() == QAbstractAnimation::Stopped && animation(Hide)->state() == QAbstractAnimation::Stopped; }

private:
    QPropertyAnimation* animate(int from, int to)
    {
        // The run is created as a child of the Target member, so the page owns it.
        auto* run = new QPropertyAnimation(&target, "value");
        run->setStartValue(from);
        run->setEndValue(to);
        run->setDuration(200);
        return run;
    }
    Target target;
};

class Delegate : public ::testing::Test {
protected:
    Delegate()
        : layout(new QVBoxLayout(&host))
        , a(new Page)
        , b(new Page)
        , c(new Page)
        , delegate(layout, a)
    {
        // The size set here lets a test compare a swapped-in page's size with the delegate's.
        delegate.resize(300, 200);
    }
    ~Delegate() override
    {
        for (Page* page : {b, c}) {
            if (page->parent() == nullptr) {
                // Only pages still without a parent are deleted here, so a page the delegate took
                // in is not deleted twice.
                delete page; // never swapped in
            }
        }
    }
    bool settled() { return a->idle() && b->idle() && c->idle(); }
    QString shown() const
    {
        // Lists the pages visible within the delegate in the order a, b, c; for example, "ab"
        // means mid-swap.
        const std::pair<Page*, const char*> pages[] = {{a, "a"}, {b, "b"}, {c, "c"}};
        QString names;
        for (const auto& [page, name] : pages) {
            if (page->isVisibleTo(&delegate)) {
                names += name;
            }
        }
        return names;
    }

    // Declared before layout and delegate, so host is built first, as the initialisers need, and
    // destroyed last.
    QWidget host;
    QVBoxLayout* layout;
    Page* a;
    Page* b;
    Page* c;
    Primitives::LayoutAnimationDelegate delegate;
};

TEST_F(Delegate, SwitchingBackToTheCurrentWidgetReverses)
{
    // During the swap both pages are visible, and b already has the delegate's size.
    delegate.switchTo(b);
    EXPECT_EQ(shown(), "ab");
    EXPECT_EQ(b->size(), delegate.size());
    // Switching back to a while the swap to b runs reverses it, ending with a alone.
    delegate.switchTo(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, waitMs));
    EXPECT_EQ(shown(), "a");
}

TEST_F(Delegate, AThirdWidgetWaitsForTheRunningSwap)
{
    delegate.switchTo(b);
    // c is queued until the swap to b ends, then swapped in, leaving c alone.
    delegate.switchTo(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == "c" && settled(); }, waitMs));
}

TEST_F(Delegate, ReversingDropsThePendingWidget)
{
    delegate.switchTo(b);
    delegate.switchTo(c);
    // Reversing to a drops the queued c. The 50 ms wait after settling checks that no late swap to
    // c follows.
    delegate.switchTo(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, waitMs));
    QTest::qWait(50);
    EXPECT_EQ(shown(), "a");
    delegate.switchTo(b);
    // Asking for b twice makes a single swap that still ends with b alone.
    delegate.switchTo(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == "b" && settled(); }, waitMs));
}

class StateLog : public AnimatedWidget {
public:
    QList<QAbstractAnimation::State> states;

protected:
    // Records each state change of the widget's animations in order.
    void onAnimationStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State) override
    {
        states << newState;
    }
};

TEST(AnimatedWidget, KindGroupsRunTogetherAndReportTheirState)
{
    StateLog widget;
    // Kinds 5 and 6 were never added, so both return the same default group.
    EXPECT_EQ(widget.animation(5), widget.animation(6)) << "the default group";
    Target first;
    Target second;
    for (Target* target : {&first, &second}) {
        auto* run = new QPropertyAnimation(target, "value");
        run->setEndValue(7);
        run->setDuration(100);
        // Both runs go into kind 3's group, so starting the group runs them together. The log
        // shows one Running and one Stopped for the group as a whole, not one pair per run.
        widget.addAnimation(3, run);
    }
    widget.animation(3)->start();
    QSignalSpy finished(widget.animation(3), &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(first.value(), 7);
    EXPECT_EQ(second.value(), 7);
    EXPECT_EQ(widget.states, (QList<QAbstractAnimation::State>{QAbstractAnimation::Running, QAbstractAnimation::Stopped}));
}

TEST(OpacityAnimation, NestedFadesNeverActTogether)
{
    QWidget outer;
    auto* inner = new QWidget(&outer);
    auto* icon = new QWidget(inner);
    auto* iconEffect = new QGraphicsOpacityEffect;
    icon->setGraphicsEffect(iconEffect);
    auto* outerFade = new Primitives::OpacityAnimation(new QGraphicsOpacityEffect, &outer, 0.0, 1.0, 100, true);
    auto* innerFade = new Primitives::OpacityAnimation(new QGraphicsOpacityEffect, inner, 0.0, 1.0, 100, true);
    // A newly constructed fade leaves its widget's effect off until it starts.
    EXPECT_FALSE(outer.graphicsEffect()->isEnabled());

    outerFade->start();
    EXPECT_TRUE(outer.graphicsEffect()->isEnabled());
    // Starting the outer fade turns its effect on and the icon's effect off.
    EXPECT_FALSE(iconEffect->isEnabled()) << "effects inside a fading widget are switched off";
    innerFade->start();
    // While the outer fade acts, starting the inner fade leaves the inner effect off.
    EXPECT_FALSE(inner->graphicsEffect()->isEnabled()) << "the outer fade already acts";

    QSignalSpy finished(outerFade, &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(waitMs));
    // The outer effect is off again once its fade has finished.
    EXPECT_FALSE(outer.graphicsEffect()->isEnabled()) << "off again once stopped";
}

} // namespace

#include "animation_test.moc"
