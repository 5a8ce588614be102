// The main window from the keyboard: Escape stops, Left and Right jog while held, the
// port list opens and connects without the mouse.

#include "tests/console/ConsoleSteps.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace {

// A key event as a window system delivers it, to whatever has the focus.
void SendKey(QEvent::Type type, Qt::Key key, bool autoRepeat)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : FormMain;
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
}

class KeyboardTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        FormMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
    }

    // Connects, then waits for the window to be active again and puts the focus on a
    // button, where the arrows would otherwise move the focus.
    void ConnectAndFocus()
    {
        ASSERT_TRUE(ConnectBoard());
        FormMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
        FormMain->ButtonConnect->setFocus();
    }
};

TEST_F(KeyboardTest, EscapeSendsStopEvenWithoutAStopButtonAndLetsGoOfAJog)
{
    TParameterSet manual = DefaultSimParameters();
    manual.Mode = 0;
    Board.SetParameters(manual);
    ConnectAndFocus();
    ASSERT_FALSE(FormMain->ButtonStop->isEnabled());

    const int64_t before = NowMicros();
    SendKey(QEvent::KeyPress, Qt::Key_Right, false);
    QTest::qWait(500);
    ASSERT_TRUE(NextPoll());
    const int64_t escape = NowMicros();
    SendKey(QEvent::KeyPress, Qt::Key_Escape, false);
    SendKey(QEvent::KeyRelease, Qt::Key_Escape, false);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(NextPoll());
    // The arrow is still held: Escape lets go of the jog all the same.
    std::vector<uint32_t> after;
    bool jogged = false;
    for (const TPoll& poll : PollsSince(Board, before)) {
        if (poll.Micros <= escape)
            jogged = jogged || poll.Bits == 0x01;
        else
            after.push_back(poll.Bits);
    }
    EXPECT_TRUE(jogged);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], 0x80u);
    EXPECT_EQ(after[1], 0x00u);
    EXPECT_EQ(FormMain->ButtonConnect->text(), "Disconnect") << "Escape is no key of the buttons";
    SendKey(QEvent::KeyRelease, Qt::Key_Right, false);
}

TEST_F(KeyboardTest, HeldArrowJogsThroughAutoRepeatUntilReleasedOrTheWindowLosesTheFocus)
{
    ConnectAndFocus();
    QWidget* focused = QApplication::focusWidget();
    struct Case {
        const char* Name;
        Qt::Key Key;
        uint32_t Bit;
        bool LoseFocus;  // another window becomes active instead of a release
    };
    const Case cases[] = {
        {"Right released", Qt::Key_Right, 0x01, false},
        {"Left released", Qt::Key_Left, 0x02, false},
        {"Right, focus lost", Qt::Key_Right, 0x01, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int64_t pressed = NowMicros();
        SendKey(QEvent::KeyPress, c.Key, false);
        // A held key repeats as releases and presses marked as repeats; a late repeat
        // press must not leave a gap in the jog.
        for (int i = 0; i < 8; ++i) {
            SendKey(QEvent::KeyRelease, c.Key, true);
            QTest::qWait(70);
            SendKey(QEvent::KeyPress, c.Key, true);
            QTest::qWait(30);
        }
        const int64_t letGo = NowMicros();
        QWidget other;
        if (c.LoseFocus) {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        } else {
            SendKey(QEvent::KeyRelease, c.Key, false);
        }
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(NextPoll());

        const std::vector<TPoll> polls = PollsSince(Board, pressed);
        auto first = std::find_if(polls.begin(), polls.end(), [&](const TPoll& p) { return p.Bits & c.Bit; });
        ASSERT_NE(first, polls.end());
        int held = 0;
        for (auto p = first; p != polls.end() && p->Micros < letGo; ++p, ++held)
            EXPECT_EQ(p->Bits, c.Bit) << "poll " << (p->Micros - pressed) / 1000 << " ms after the press";
        EXPECT_GE(held, 5);
        EXPECT_EQ(polls.back().Bits, 0u);
        if (c.LoseFocus) {
            other.hide();
            FormMain->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
            focused->setFocus();
            // The release that arrives later changes nothing.
            SendKey(QEvent::KeyRelease, c.Key, false);
        }
    }
}

TEST_F(KeyboardTest, EscapeEndsAJogHeldWithTheMouseUntilTheButtonIsPressedAgain)
{
    ConnectAndFocus();
    QPushButton* jog = FormMain->ButtonMANFWD;
    auto bitsSince = [this](int64_t since) {
        std::vector<uint32_t> bits;
        for (const TPoll& poll : PollsSince(Board, since))
            bits.push_back(poll.Bits);
        return bits;
    };
    QTest::mousePress(jog, Qt::LeftButton);
    QTest::qWait(400);
    const int64_t escape = NowMicros();
    SendKey(QEvent::KeyPress, Qt::Key_Escape, false);
    QTest::qWait(500);
    ASSERT_TRUE(jog->isDown());
    std::vector<uint32_t> held = bitsSince(escape);
    ASSERT_GE(held.size(), 3u);
    EXPECT_EQ(held.front(), 0x80u);
    EXPECT_EQ(held.back(), 0x00u);
    QTest::mouseRelease(jog, Qt::LeftButton);

    const int64_t again = NowMicros();
    QTest::mousePress(jog, Qt::LeftButton);
    QTest::qWait(500);
    QTest::mouseRelease(jog, Qt::LeftButton);
    std::vector<uint32_t> pressed = bitsSince(again);
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), 0x01u), pressed.end());
}

// The list opens from the keyboard as from the mouse: ending the connection first and
// listing the ports anew; a port chosen with the arrows is connected with Space.
TEST_F(KeyboardTest, PortListOpensChoosesAndConnectsFromTheKeyboard)
{
    ConnectAndFocus();
    QTest::keyClick(FormMain->ButtonConnect, Qt::Key_Backtab);
    ASSERT_TRUE(FormMain->ComboBoxSerial->hasFocus());
    QTest::keyClick(FormMain->ComboBoxSerial, Qt::Key_Space);
    EXPECT_FALSE(FormMain->ProtocolThread->Connected);
    EXPECT_FALSE(FormMain->ButtonConnect->isChecked());
    QAbstractItemView* list = FormMain->ComboBoxSerial->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
    const int com1 = FormMain->ComboBoxSerial->findText("COM1");
    ASSERT_GE(com1, 0);
    for (int i = 0; i <= com1; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(FormMain->ComboBoxSerial->currentText(), "COM1");
    EXPECT_TRUE(FormMain->ButtonConnect->isEnabled());

    QTest::keyClick(FormMain->ComboBoxSerial, Qt::Key_Tab);
    ASSERT_TRUE(FormMain->ButtonConnect->hasFocus());
    QTest::keyClick(FormMain->ButtonConnect, Qt::Key_Space);
    EXPECT_TRUE(FormMain->ProtocolThread->Connected);
    EXPECT_EQ(FormMain->ButtonConnect->text(), "Disconnect");
}

}  // namespace
