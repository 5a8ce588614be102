#include "tests/console/ConsoleSteps.h"
#include "widgets/LogoImage.h"
#include "widgets/PictureButton.h"

#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <iostream>

TEST_F(BoardTest, ClicksBetweenTwoPollsGoOutInOneRequest)
{
    struct Case {
        const char* Name;
        std::vector<const char*> Clicks;  // object names
        uint32_t Bits;
    };
    const Case cases[] = {
        {"FWD then Stop", {"ButtonFWD", "ButtonStop"}, 0x90},
        {"FWD twice", {"ButtonFWD", "ButtonFWD"}, 0x10},
        {"REV then MID", {"ButtonREV", "ButtonMID"}, 0x60},
    };
    ASSERT_EQ(DefaultSimParameters().Mode, 1);  // move buttons need SemiAuto
    ASSERT_TRUE(ConnectBoard());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Right after a request went out the worker waits for its reply, so both clicks
        // land before the next one takes the bits.
        const std::optional<TSimFrame> poll = NextPoll();
        ASSERT_TRUE(poll);
        for (const char* name : c.Clicks) {
            QPushButton* b = FormMain->findChild<QPushButton*>(name);
            ASSERT_TRUE(b && b->isEnabled()) << name;
            QTest::mouseClick(b, Qt::LeftButton);
        }
        // Three more polls: one of them (the first, unless this thread was held up) carries
        // all the bits, the others nothing.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(NextPoll());
        std::vector<uint32_t> carried;
        for (const TPoll& p : PollsSince(Board, poll->Micros))
            if (p.Bits != 0)
                carried.push_back(p.Bits);
        EXPECT_EQ(carried, std::vector<uint32_t>{c.Bits});
    }
}

TEST_F(BoardTest, HeldJogButtonGoesOutInEveryPollUntilLetGo)
{
    // Generous bounds for a busy machine; the display tick alone takes up to 100 ms.
    constexpr int64_t SetWithin = 600'000, ClearedWithin = 600'000;
    struct Case {
        const char* Name;
        bool SlideOff;  // the pointer leaves the button before the mouse button is let go
    };
    const Case cases[] = {{"released", false}, {"pointer slid off", true}};
    ASSERT_TRUE(ConnectBoard());
    // The port list's popup has come and gone; a focus change that arrives late would
    // take the press away from the jog button.
    FormMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
    QPushButton* jog = FormMain->ButtonMANFWD;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int64_t pressed = NowMicros();
        QTest::mousePress(jog, Qt::LeftButton);
        ASSERT_TRUE(jog->isDown());
        QTest::qWait(900);
        const int64_t letGo = NowMicros();
        const QPoint outside(-jog->width(), jog->height() / 2);
        if (c.SlideOff) {
            QTest::mouseMove(jog, outside);
            EXPECT_FALSE(jog->isDown());
        } else {
            QTest::mouseRelease(jog, Qt::LeftButton);
        }
        QTest::qWait(700);
        if (c.SlideOff)
            QTest::mouseRelease(jog, Qt::LeftButton, {}, outside);

        const std::vector<TPoll> polls = PollsSince(Board, pressed);
        auto firstSet = std::find_if(polls.begin(), polls.end(), [](const TPoll& p) { return p.Bits & 1; });
        ASSERT_NE(firstSet, polls.end());
        EXPECT_LE(firstSet->Micros - pressed, SetWithin);
        auto firstClear = std::find_if(polls.begin(), polls.end(),
                                       [&](const TPoll& p) { return p.Micros > letGo && !(p.Bits & 1); });
        ASSERT_NE(firstClear, polls.end());
        EXPECT_LE(firstClear->Micros - letGo, ClearedWithin);
        std::cout << c.Name << ": first poll with the jog bit " << (firstSet->Micros - pressed) / 1000
                  << " ms after the press, first without it " << (firstClear->Micros - letGo) / 1000
                  << " ms after letting go\n";
        for (auto p = firstSet; p != polls.end(); ++p) {
            if (p->Micros <= letGo) {
                EXPECT_EQ(p->Bits, 0x01u) << "held, poll at " << (p->Micros - pressed) / 1000 << " ms";
            } else if (p->Micros >= firstClear->Micros) {
                EXPECT_EQ(p->Bits, 0x00u) << "let go, poll at " << (p->Micros - letGo) / 1000 << " ms";
            }
        }
        EXPECT_GE(firstClear - firstSet, 3) << "at least three polls while held";
    }
}

TEST(Logo, TurnsWhileHeldAndStandsUprightOnRelease)
{
    TFormMain form;
    form.show();
    TLogoImage* logo = form.ImageLogo;
    EXPECT_EQ(logo->RotationAngle(), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QElapsedTimer held;
        QTest::mousePress(logo, Qt::LeftButton);
        held.start();
        // Each start begins upright.
        EXPECT_LT(logo->RotationAngle(), 10);
        QTest::qWait(1000);
        const qreal angle = logo->RotationAngle();
        // One turn in 10 s: 36 degrees a second, allowing for a late animation frame.
        EXPECT_GT(angle, 36.0 * 0.5);
        EXPECT_LE(angle, 36.0 * held.elapsed() / 1000.0 + 1);
        QTest::mouseRelease(logo, Qt::LeftButton);
        EXPECT_EQ(form.FloatAnimationLogo->state(), QAbstractAnimation::Stopped);
        EXPECT_EQ(logo->RotationAngle(), 360);
    }
}
