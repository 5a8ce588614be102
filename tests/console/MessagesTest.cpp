// What the operator reads beside a beep, and presses made while the window was blocked.

#include "tests/console/ConsoleSteps.h"
#include "widgets/MessageLabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

namespace {

class MessagesTest : public BoardTest {
protected:
    TMessageLabel& Message() { return *FormMain->LabelMessage; }

    void SetUp() override
    {
        BoardTest::SetUp();
        // Short enough to see a message go within a test.
        Message().ShowMilliseconds = 300;
    }
};

TEST_F(MessagesTest, FailedConnectSaysSoForAWhileAndALostLinkUntilTheNextConnect)
{
    Board.SetSilent(true);
    ASSERT_FALSE(ConnectBoard());
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    EXPECT_TRUE(Message().isVisible());
    EXPECT_EQ(Message().text(), "No board answered on COM1");
    EXPECT_EQ(Message().toolTip(), Message().text());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Message().isVisible(); }, 3000));

    Board.SetSilent(false);
    ASSERT_TRUE(ConnectBoard());
    ASSERT_TRUE(Board.Unplug());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !FormMain->ButtonConnect->isChecked(); }, 10000));
    EXPECT_EQ(Message().text(), "Link to COM1 lost");
    // The cleared values below it are no dead supply: the message stays.
    QTest::qWait(3 * Message().ShowMilliseconds);
    EXPECT_TRUE(Message().isVisible());
    EXPECT_EQ(Message().text(), "Link to COM1 lost");

    ASSERT_TRUE(Board.Replug());
    QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
    ASSERT_TRUE(FormMain->ProtocolThread->Connected);
    EXPECT_FALSE(Message().isVisible());
}

TEST_F(MessagesTest, RefusedPasswordAndLockedParametersAreSaidInTheMainWindow)
{
    Board.SetParamLock(1);
    ASSERT_TRUE(ConnectBoard());
    QTest::mouseClick(FormMain->ButtonParameters, Qt::LeftButton);
    EXPECT_EQ(Message().text(), "The board locks its parameters");

    QTimer::singleShot(0, FormPassword, [] {
        QTest::keyClicks(FormPassword->EditEnterPassword, "wrong");
        QTest::mouseClick(FormPassword->ButtonOK, Qt::LeftButton);
    });
    QTest::mouseClick(FormMain->ButtonSetPass, Qt::LeftButton);
    EXPECT_EQ(BeepCount(TBeepKind::Default), 2);
    EXPECT_EQ(Message().text(), "The board refused the password");
}

// The password button shows the lock as the board reports it, without waiting for
// another connect or dialog.
TEST_F(MessagesTest, PasswordButtonFollowsTheLockAtEveryTick)
{
    ASSERT_TRUE(ConnectBoard());
    ASSERT_EQ(FormMain->ButtonSetPass->text(), "Enter Password");
    Board.SetLocked(false);
    EXPECT_TRUE(QTest::qWaitFor([] { return FormMain->ButtonSetPass->text() == "Change Password"; }, 3000));
    Board.SetLocked(true);
    EXPECT_TRUE(QTest::qWaitFor([] { return FormMain->ButtonSetPass->text() == "Enter Password"; }, 3000));
}

// Clicks made while a connect blocks the window wait in the window system's queue; the
// second click of a double-click must not disconnect at once.
TEST_F(MessagesTest, ADoubleClickOnConnectConnectsAndStaysConnected)
{
    FormMain->ComboBoxSerialMouseDown();
    FormMain->ComboBoxSerial->setCurrentIndex(FormMain->ComboBoxSerial->findText("COM1"));
    QWindow* window = FormMain->windowHandle();
    ASSERT_TRUE(window);
    const QPoint at = FormMain->ButtonConnect->mapTo(FormMain, FormMain->ButtonConnect->rect().center());
    // Queued as the window system queues them, with its time stamps in milliseconds. The
    // stamps start later on every run, since the program remembers the latest it saw.
    static ulong start = 0;
    start += 100000;
    auto post = [&](QEvent::Type type, ulong offset) {
        const ulong stamp = start + offset;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        auto* event = new QMouseEvent(type, at, FormMain->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        event->setTimestamp(stamp);
        QCoreApplication::postEvent(window, event);
    };
    post(QEvent::MouseButtonPress, 0);
    post(QEvent::MouseButtonRelease, 60);
    post(QEvent::MouseButtonPress, 200);
    post(QEvent::MouseButtonDblClick, 200);
    post(QEvent::MouseButtonRelease, 260);
    QTest::qWait(200);
    EXPECT_TRUE(FormMain->ProtocolThread->Connected);
    EXPECT_TRUE(FormMain->ButtonConnect->isChecked());
    EXPECT_EQ(FormMain->ButtonConnect->text(), "Disconnect");

    // A click made after the connect had ended is the operator's next click.
    post(QEvent::MouseButtonPress, 30000);
    post(QEvent::MouseButtonRelease, 30060);
    QTest::qWait(200);
    EXPECT_FALSE(FormMain->ProtocolThread->Connected);
    EXPECT_EQ(FormMain->ButtonConnect->text(), "Connect");
}

}  // namespace
