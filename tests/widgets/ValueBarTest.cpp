#include "widgets/ValueBar.h"

#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Counts the bars the style draws.
class TCountingStyle : public QProxyStyle {
public:
    mutable int Bars = 0;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ProgressBar)
            ++Bars;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Largest difference of one colour channel between two pictures of the same size.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue())});
        }
    return largest;
}
}  // namespace

TEST(ValueBar, LooksLikeTheStylesBarAfterEveryChange)
{
    QWidget host;
    auto* bar = new TValueBar(&host);
    auto* plain = new QProgressBar(&host);
    for (QProgressBar* b : {static_cast<QProgressBar*>(bar), plain}) {
        b->setTextVisible(false);
        b->setRange(0, 50);
        b->setGeometry(0, 0, 180, 34);
    }
    plain->move(0, 60);
    host.resize(300, 120);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Each step changes one thing the picture depends on; a bar that kept its old picture
    // would differ from the style's. Values go to the bar as the window gives them.
    struct Step {
        const char* Change;
        std::function<void(QProgressBar*)> Apply;
        int Value = -1;
    };
    const Step steps[] = {
        {"first value", nullptr, 24},
        {"full", nullptr, 50},
        {"empty", nullptr, 0},
        {"one step", nullptr, 1},
        {"wider", [](QProgressBar* b) { b->resize(270, 51); }},
        {"disabled", [](QProgressBar* b) { b->setEnabled(false); }},
        {"new range", [](QProgressBar* b) { b->setRange(0, 10); }},
        {"other colour", [](QProgressBar* b) {
             QPalette palette = b->palette();
             palette.setColor(QPalette::Highlight, Qt::darkRed);
             b->setPalette(palette);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Change);
        if (step.Apply) {
            step.Apply(bar);
            step.Apply(plain);
        } else {
            bar->Show(step.Value);
            plain->setValue(step.Value);
        }
        // A plain bar skips the repaint of a change smaller than its chunk: drawn here.
        plain->repaint();
        QApplication::processEvents();
        // What the window shows, not a fresh rendering of the bar.
        const QImage window = host.screen()->grabWindow(host.winId()).toImage();
        const QImage shown = window.copy(bar->geometry()), wanted = window.copy(plain->geometry());
        // Drawing through a transparent picture rounds an edge pixel differently at most.
        EXPECT_LE(LargestDifference(shown, wanted), 2);
    }
}

TEST(ValueBar, DrawsThroughTheStyleOnlyWhatItHasNotKept)
{
    TCountingStyle style;
    QWidget host;
    auto* bar = new TValueBar(&host);
    bar->setStyle(&style);
    bar->setTextVisible(false);
    bar->setRange(0, 50);
    bar->setGeometry(0, 0, 180, 34);
    host.resize(200, 40);
    TPaintCounter counter;
    bar->installEventFilter(&counter);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::processEvents();
    EXPECT_GE(style.Bars, 1);

    // A number repainted over the bar repaints the bar beneath: a copy of its picture.
    int drawn = style.Bars;
    for (int i = 0; i < 3; ++i)
        bar->repaint();
    EXPECT_EQ(style.Bars, drawn);

    // A new value waits for the next paint instead of painting at once.
    int paints = counter.Paints;
    bar->Show(24);
    EXPECT_EQ(counter.Paints, paints);
    EXPECT_EQ(bar->value(), 24);
    QTRY_COMPARE(counter.Paints, paints + 1);
    // The same value again paints nothing.
    bar->Show(24);
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, paints + 1);

    // A supply voltage about 24 V flickers between 23 and 24: each is drawn once.
    drawn = style.Bars;
    for (int value : {23, 24, 23, 24, 23}) {
        paints = counter.Paints;
        bar->Show(value);
        QTRY_COMPARE(counter.Paints, paints + 1);
    }
    EXPECT_EQ(style.Bars, drawn + 1);

    // Another style draws its own bar.
    TCountingStyle other;
    bar->setStyle(&other);
    bar->repaint();
    EXPECT_EQ(other.Bars, 1);
}
