#include "widgets/ActivityIndicator.h"

#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Counts the paint events a widget receives.
struct TPaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

struct ActivityIndicatorFixture : ::testing::Test {
    QTimer Pace;
    QWidget Window;
    TActivityIndicator* Indicator = new TActivityIndicator(Pace, &Window);
    int Ticks = 0;

    ActivityIndicatorFixture()
    {
        Indicator->setGeometry(10, 10, 26, 26);
        Window.resize(100, 60);
        Pace.setInterval(5);
        QObject::connect(&Pace, &QTimer::timeout, [this] { ++Ticks; });
    }

    void RunTicks(int count)
    {
        const int until = Ticks + count;
        Pace.start();
        // The target is relative to the current count, so successive calls add up; the wait may
        // let a few extra ticks pass before the timer stops, so tests compare against 'Ticks'
        // rather than 'count'.
        QTRY_VERIFY_WITH_TIMEOUT(Ticks >= until, 5000);
        Pace.stop();
    }
};
}  // namespace

TEST_F(ActivityIndicatorFixture, TurnsOneStepPerTickOnlyWhileAnimating)
{
    RunTicks(3);
    EXPECT_EQ(Indicator->Step(), 0);
    Indicator->SetAnimating(true);
    const int from = Ticks;
    RunTicks(11);
    // The number of ticks actually seen is used, wrapped at 'Dots', because 'RunTicks' can
    // overshoot the count it was asked for.
    EXPECT_EQ(Indicator->Step(), (Ticks - from) % TActivityIndicator::Dots);
    Indicator->SetAnimating(false);
    const int step = Indicator->Step();
    RunTicks(3);
    // Once animation is off, later ticks leave the step where it stopped.
    EXPECT_EQ(Indicator->Step(), step);
}

TEST_F(ActivityIndicatorFixture, StepsWithoutRepaintingTheWindowBehind)
{
    TPaintCounter window, indicator;
    Window.installEventFilter(&window);
    Indicator->installEventFilter(&indicator);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Indicator->SetAnimating(true);
    QTRY_VERIFY(indicator.Paints > 0);
    const int windowPaints = window.Paints, indicatorPaints = indicator.Paints;
    RunTicks(4);
    QTRY_VERIFY(indicator.Paints > indicatorPaints);
    // The window behind received no paint events while the indicator kept repainting, so each step
    // repaints only the indicator's own area.
    EXPECT_EQ(window.Paints, windowPaints);
}

TEST_F(ActivityIndicatorFixture, DrawsItsStepsAnewAfterAResize)
{
    // A second indicator, made at the larger size, turns in step with the first.
    auto* large = new TActivityIndicator(Pace, &Window);
    large->setGeometry(50, 10, 40, 40);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    const QImage still = large->grab().toImage();
    Indicator->SetAnimating(true);
    large->SetAnimating(true);
    for (int i = 0; i < TActivityIndicator::Dots + 2; ++i) {
        RunTicks(1);
        Indicator->grab();  // draws and keeps the picture of each step at 26 x 26
    }
    // After a resize the pictures kept at 26 x 26 must not be reused: the small indicator has to
    // match the one made at 40 x 40 on the same step.
    Indicator->resize(40, 40);
    ASSERT_EQ(Indicator->Step(), large->Step());
    const QImage turning = large->grab().toImage();
    EXPECT_EQ(Indicator->grab().toImage(), turning);
    // 'Dots' + 2 ticks wrap the step at least once, and the grabbed picture still differs from the
    // one before animation started.
    EXPECT_NE(turning, still);
}
