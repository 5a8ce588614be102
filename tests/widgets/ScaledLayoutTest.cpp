#include "widgets/ScaledLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <gtest/gtest.h>

namespace {
struct ScaledLayoutFixture : ::testing::Test {
    TScaledLayout Layout{QSize(740, 500)};
    QWidget* Group = new QWidget;
    QLabel* Child = nullptr;

    ScaledLayoutFixture()
    {
        Layout.Place(Group, QRectF(16, 16, 320, 34));
        Child = new QLabel("x", Group);
        Layout.Place(Child, QRectF(140, 0, 180, 34), 24);
        Layout.show();  // a hidden widget gets its resize events only when shown
    }
};
}  // namespace

TEST_F(ScaledLayoutFixture, GeometryAndFontsFollowTheSize)
{
    struct Case {
        QSize Size;
        QRect Group, Child;
        int FontPixels;
    };
    const Case cases[] = {
        {{740, 500}, {16, 16, 320, 34}, {140, 0, 180, 34}, 24},
        {{1480, 1000}, {32, 32, 640, 68}, {280, 0, 360, 68}, 48},
        {{1110, 750}, {24, 24, 480, 51}, {210, 0, 270, 51}, 36},
        // Each axis on its own; fonts follow the smaller factor.
        {{1480, 500}, {32, 16, 640, 34}, {280, 0, 360, 34}, 24},
        {{740, 1000}, {16, 32, 320, 68}, {140, 0, 180, 68}, 24},
    };
    for (const Case& c : cases) {
        Layout.resize(c.Size);
        EXPECT_EQ(Group->geometry(), c.Group) << c.Size.width() << "x" << c.Size.height();
        EXPECT_EQ(Child->geometry(), c.Child) << c.Size.width() << "x" << c.Size.height();
        EXPECT_EQ(Child->font().pixelSize(), c.FontPixels);
    }
}

TEST_F(ScaledLayoutFixture, NeighboursShareEdgesAtOddScales)
{
    // A child's right edge must land on the pixel where the next one starts, whatever
    // the rounding of the parent's position.
    auto* next = new QLabel("y", Group);
    Layout.Place(next, QRectF(320, 0, 10, 34));
    for (int width = 741; width < 800; width += 7) {
        Layout.resize(width, 500);
        EXPECT_EQ(Child->geometry().right() + 1, next->geometry().left()) << width;
    }
}

TEST_F(ScaledLayoutFixture, KeepsBoldAndUsesTheProgramFamily)
{
    QFont bold = Child->font();
    bold.setBold(true);
    Child->setFont(bold);
    Layout.resize(1480, 1000);
    EXPECT_TRUE(Child->font().bold());
    EXPECT_EQ(Child->font().families().value(0), "Arial");
}

TEST_F(ScaledLayoutFixture, ForgetsDeletedWidgets)
{
    delete Child;
    Layout.resize(900, 600);
    EXPECT_EQ(Group->geometry().width(), 390);
}

TEST_F(ScaledLayoutFixture, ANewTextAsksTheParentForNoLayout)
{
    // A live value changes its text ten times a second; each layout request would be one
    // more event for the parent.
    struct TLayoutRequests : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            Count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    Group->installEventFilter(&requests);
    for (const char* text : {"23,96", "24,01", "123456"}) {
        Child->setText(text);
        QCoreApplication::sendPostedEvents(Group, QEvent::LayoutRequest);
    }
    EXPECT_EQ(requests.Count, 0);
    EXPECT_EQ(Child->geometry(), QRect(140, 0, 180, 34));
}
