/*
 * Drives the main window against the virtual board of the BoardTest fixture. It covers connecting
 * and disconnecting in each mode and lock state, losing the link, closing or destroying the
 * window, and a board that locks its parameters. The helpers below read the board's frame log,
 * which records what the board received and sent with timestamps, so each test can check what
 * reached the line and when. Throughout, the connected-only buttons are expected to be disabled
 * whenever no link is up.
 */
#include "tests/console/ConsoleSteps.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/Beep.h"
#include "widgets/PictureButton.h"

#include <QLabel>
#include <QTimer>

namespace {
// The four movement buttons, whose enabling after a connect follows the board's mode as the cases
// table below pins down.
std::vector<QPushButton*> MoveButtons(const TFormMain& form)
{
    return {form.ButtonStop, form.ButtonREV, form.ButtonMID, form.ButtonFWD};
}

// Every button the tests expect disabled while no link is up; the movement buttons are among them.
std::vector<QPushButton*> ConnectedOnlyButtons(const TFormMain& form)
{
    return {form.ButtonStop, form.ButtonREV,    form.ButtonMID,     form.ButtonFWD,
            form.ButtonMANREV, form.ButtonMANFWD, form.ButtonSetPass, form.ButtonParameters};
}

// Walks the log newest first and returns the last frame the board received. It returns an empty
// string when the board received nothing, which the test of closing while disconnected relies on.
std::string LastReceived(const TSimServer& board)
{
    const std::vector<TSimFrame> frames = board.Frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->Received)
            return it->Bytes;
    return {};
}
}  // namespace

TEST_F(BoardTest, ConnectAndDisconnectFollowModeAndLock)
{
    struct Case {
        int32_t Mode;
        bool Locked;
        bool MoveEnabled;
        const char* PasswordCaption;
        const char* ModeText;
    };
    // Only mode 1 enables the movement buttons, locked or not. The lock alone decides the password
    // button's caption, and modes 1 and 2 both show SemiAuto.
    const Case cases[] = {
        {0, true, false, "Enter Password", "Manual"},
        {1, true, true, "Enter Password", "SemiAuto"},
        {2, false, false, "Change Password", "SemiAuto"},
        {1, false, true, "Change Password", "SemiAuto"},
    };
    TFormMain& form = *FormMain;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Mode " << c.Mode << (c.Locked ? " locked" : " unlocked"));
        TParameterSet parameters = DefaultSimParameters();
        parameters.Mode = c.Mode;
        Board.SetParameters(parameters);
        Board.SetLocked(c.Locked);

        // Each round starts disconnected, so the list must offer COM1 again and the connected-only
        // buttons must be off before the click.
        ASSERT_TRUE(ChoosePort(form, "COM1"));
        EXPECT_TRUE(form.ButtonConnect->isEnabled());
        EXPECT_FALSE(form.ButtonConnect->isChecked());
        for (QPushButton* b : ConnectedOnlyButtons(form))
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

        QTest::mouseClick(form.ButtonConnect, Qt::LeftButton);
        ASSERT_TRUE(form.ProtocolThread->Connected);
        EXPECT_TRUE(form.ButtonConnect->isChecked());
        EXPECT_EQ(form.ButtonConnect->text(), "Disconnect");
        EXPECT_TRUE(form.AniIndicatorConnect->Animating());
        for (QPushButton* b : MoveButtons(form))
            EXPECT_EQ(b->isEnabled(), c.MoveEnabled) << b->objectName().toStdString();
        EXPECT_TRUE(form.ButtonMANREV->isEnabled());
        EXPECT_TRUE(form.ButtonMANFWD->isEnabled());
        EXPECT_TRUE(form.ButtonParameters->isEnabled());
        EXPECT_TRUE(form.ButtonSetPass->isEnabled());
        EXPECT_EQ(form.ButtonSetPass->text(), c.PasswordCaption);
        // The slow refresh, every tenth display tick, brings the mode and the board's identity.
        const uint32_t ticks = form.DisplayTicks;
        const int step = form.AniIndicatorConnect->Step();
        // Waits up to 5 s for ten display ticks, so at least one slow refresh has run before the
        // mode and product texts are checked.
        QTRY_VERIFY_WITH_TIMEOUT(form.DisplayTicks >= ticks + 10, 5000);
        // The indicator turns one step with every display tick.
        EXPECT_EQ(form.AniIndicatorConnect->Step(), (step + form.DisplayTicks - ticks) % TActivityIndicator::Dots);
        EXPECT_EQ(form.LabelMode->text(), c.ModeText);
        EXPECT_EQ(form.TextProduct->text(), "DCM-24 Drive Controller (virtual)");

        QTest::mouseClick(form.ButtonConnect, Qt::LeftButton);
        EXPECT_FALSE(form.ProtocolThread->Connected);
        EXPECT_FALSE(form.ButtonConnect->isChecked());
        EXPECT_EQ(form.ButtonConnect->text(), "Connect");
        EXPECT_FALSE(form.AniIndicatorConnect->Animating());
        EXPECT_TRUE(form.ButtonConnect->isEnabled());
        EXPECT_EQ(form.ComboBoxSerial->currentText(), "COM1");
        for (QPushButton* b : ConnectedOnlyButtons(form))
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // Disconnected, the password button keeps the caption it had.
        EXPECT_EQ(form.ButtonSetPass->text(), c.PasswordCaption);
        // Disconnecting leaves the same closing frame as the board's last received frame in every
        // case.
        EXPECT_EQ(LastReceived(Board), "Q99990135\r");
    }
    // No connect or disconnect in any of the four rounds may beep.
    EXPECT_EQ(BeepCount(TBeepKind::Default), 0);
    EXPECT_EQ(BeepCount(TBeepKind::Warning), 0);
}

TEST_F(BoardTest, PressingTheListWhileConnectedDisconnectsAndClearsTheChoice)
{
    ASSERT_TRUE(ConnectBoard());
    PressOnList(*FormMain);
    EXPECT_FALSE(FormMain->ProtocolThread->Connected);
    EXPECT_EQ(LastReceived(Board), "Q99990135\r");
    EXPECT_FALSE(FormMain->ButtonConnect->isChecked());
    EXPECT_EQ(FormMain->ButtonConnect->text(), "Connect");
    // Disconnecting through the list clears the choice, so Connect stays disabled until a port is
    // chosen again.
    EXPECT_FALSE(FormMain->ButtonConnect->isEnabled());
    EXPECT_FALSE(FormMain->AniIndicatorConnect->Animating());
    EXPECT_EQ(FormMain->ComboBoxSerial->currentIndex(), -1);
    // The port is free again, so the fresh list offers it.
    EXPECT_GE(FormMain->ComboBoxSerial->findText("COM1"), 0);
    for (QPushButton* b : ConnectedOnlyButtons(*FormMain))
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(BoardTest, LostLinkBeepsDisconnectsAndClosesTheParametersWindow)
{
    ASSERT_TRUE(ConnectBoard());
    bool windowWasOpen = false, closedByGuard = false;
    // The click on ButtonParameters returns only once the parameters window closes. This timer
    // therefore runs while that window is open, records that it was visible and pulls the board's
    // line away.
    QTimer::singleShot(300, [&] {
        windowWasOpen = FormParameters->isVisible();
        Board.Unplug();
    });
    // Should the reaction never come, the window is closed so that the test ends.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        closedByGuard = true;
        FormParameters->reject();
    });
    guard.start(20000);
    QTest::mouseClick(FormMain->ButtonParameters, Qt::LeftButton);
    // Stopped so the guard cannot reject the window after the click has returned.
    guard.stop();

    EXPECT_TRUE(windowWasOpen);
    EXPECT_FALSE(closedByGuard);
    EXPECT_FALSE(FormParameters->isVisible());
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    EXPECT_FALSE(FormMain->ProtocolThread->Connected);
    // LinkLost reads false again once the console has reacted to the lost link.
    EXPECT_FALSE(FormMain->ProtocolThread->LinkLost);
    EXPECT_FALSE(FormMain->ButtonConnect->isChecked());
    EXPECT_EQ(FormMain->ButtonConnect->text(), "Connect");
    EXPECT_FALSE(FormMain->AniIndicatorConnect->Animating());
    // The port stays chosen, so Connect can be pressed again at once.
    EXPECT_EQ(FormMain->ComboBoxSerial->currentText(), "COM1");
    EXPECT_TRUE(FormMain->ButtonConnect->isEnabled());
    for (QPushButton* b : ConnectedOnlyButtons(*FormMain))
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // A plugged board answers the same choice again.
    ASSERT_TRUE(Board.Replug());
    QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
    EXPECT_TRUE(FormMain->ProtocolThread->Connected);
    // Reconnecting raises no second beep; the count still holds only the lost link's beep.
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
}

TEST_F(BoardTest, ClosingTheWindowEndsTheConnectionWithTheClosingFrame)
{
    ASSERT_TRUE(ConnectBoard());
    // Waiting for a poll makes sure the worker is polling when the window closes.
    ASSERT_TRUE(NextPoll());
    FormMain->close();
    EXPECT_FALSE(FormMain->ProtocolThread->Connected);
    EXPECT_EQ(LastReceived(Board), "Q99990135\r");
    delete FormMain;
    FormMain = nullptr;
    // The 300 ms wait gives any late poll time to reach the board; none may arrive after the
    // closing frame.
    QTest::qWait(300);
    EXPECT_EQ(LastReceived(Board), "Q99990135\r");
}

TEST_F(BoardTest, ClosingWhileDisconnectedSendsNothing)
{
    ASSERT_TRUE(ChoosePort(*FormMain, "COM1"));
    FormMain->close();
    delete FormMain;
    FormMain = nullptr;
    EXPECT_EQ(LastReceived(Board), "");
}

TEST_F(BoardTest, TakingTheWindowDownWhilePollingStopsThePolls)
{
    // Without a close, the worker must still be stopped before the object and port go.
    ASSERT_TRUE(ConnectBoard());
    ASSERT_TRUE(NextPoll());
    delete FormMain;
    FormMain = nullptr;
    // Taken after the delete, so any frame received later than this instant came from a worker
    // left running.
    const int64_t gone = NowMicros();
    QTest::qWait(400);
    for (const TSimFrame& frame : Board.Frames())
        EXPECT_FALSE(frame.Received && frame.Micros > gone) << frame.Bytes;
}

TEST_F(BoardTest, ParametersRefusedWithABeepWhileTheBoardLocksThem)
{
    Board.SetParamLock(3);
    ASSERT_TRUE(ConnectBoard());
    // The console must have read the board's lock value while connecting, before the click.
    ASSERT_EQ(FormMain->ProtocolThread->ParamLock, 3);
    bool opened = false;
    // Should the window open after all, it is noted and closed so that the test ends.
    QTimer::singleShot(500, FormParameters, [&] {
        opened = FormParameters->isVisible();
        FormParameters->reject();
    });
    QTest::mouseClick(FormMain->ButtonParameters, Qt::LeftButton);
    // Waiting 600 ms lets the 500 ms check run before the outcome is read.
    QTest::qWait(600);
    EXPECT_FALSE(opened);
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    EXPECT_TRUE(FormMain->ProtocolThread->Connected);
}
