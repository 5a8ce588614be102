#pragma once
// What an operator does in the main window, and a virtual board to do it against.

#include "console/Mainform.h"
#include "console/PortComboBox.h"
#include "sim/SimServer.h"
#include "tests/support/PtyPair.h"
#include "tests/window-support/WindowFixture.h"
#include "widgets/PictureButton.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QTest>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Presses the mouse on the port list and closes the list that drops down.
inline void PressOnList(TFormMain& form)
{
    QTest::mousePress(form.ComboBoxSerial, Qt::LeftButton);
    form.ComboBoxSerial->hidePopup();
    QTest::mouseRelease(form.ComboBoxSerial, Qt::LeftButton);
}

// Opens the list (which rebuilds it) and picks name; false when the name is not listed.
inline bool ChoosePort(TFormMain& form, const QString& name)
{
    PressOnList(form);
    const int index = form.ComboBoxSerial->findText(name);
    if (index < 0)
        return false;
    form.ComboBoxSerial->setCurrentIndex(index);
    return true;
}

// A point of the main window's background, where no control lies.
inline QPoint Background(QWidget& window)
{
    for (int y = 5; y < window.height(); y += 7)
        for (int x = 5; x < window.width(); x += 7)
            if (!window.childAt(x, y))
                return {x, y};
    return {};
}

// Right-clicks the main window's background as the window system delivers it and clicks the
// entry named entry in the menu that opens; the texts of its entries.
inline QStringList ChooseFromContextMenu(QWidget& window, const QString& entry)
{
    QStringList texts;
    QTimer::singleShot(100, &window, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            if (action->text() == entry)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
        if (menu->isVisible())
            menu->close();
    });
    // The window system's clock never runs back: a test of this program posts clicks
    // stamped up to 130 s, and the console drops presses stamped before its last busy time.
    QTest::lastMouseTimestamp = std::max(QTest::lastMouseTimestamp, 1000000);
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, Background(window));
    QTest::qWait(300);
    return texts;
}

// Now on the clock the virtual board stamps its frames with.
inline int64_t NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A status request as the board received it.
struct TPoll {
    int64_t Micros;
    uint32_t Bits;
};

// The status requests the board received after since, oldest first.
inline std::vector<TPoll> PollsSince(const TSimServer& board, int64_t since)
{
    std::vector<TPoll> polls;
    for (const TSimFrame& frame : board.Frames()) {
        if (!frame.Received || frame.Micros <= since || frame.Bytes.empty() || frame.Bytes[0] != 'O')
            continue;
        // "O" + hex bits + " " + checksum + CR
        const size_t blank = frame.Bytes.find(' ');
        polls.push_back({frame.Micros, static_cast<uint32_t>(std::stoul(frame.Bytes.substr(1, blank - 1), nullptr, 16))});
    }
    return polls;
}

// The three windows, shown main window, and a virtual board published as COM1 in a
// port directory of this process alone.
class BoardTest : public WindowsTest {
protected:
    TSimServer Board;

    void SetUp() override
    {
        UsePrivatePortDirectory();
        WindowsTest::SetUp();
        std::string error;
        ASSERT_TRUE(Board.Start("COM1", &error)) << error;
        FormMain->show();
    }

    // Chooses COM1 and clicks Connect. The list is rebuilt by its handler rather than by a
    // press: the popup's focus changes arrive late and would end a press on another button.
    testing::AssertionResult ConnectBoard()
    {
        FormMain->ComboBoxSerialMouseDown();
        const int index = FormMain->ComboBoxSerial->findText("COM1");
        if (index < 0)
            return testing::AssertionFailure() << "COM1 is not listed";
        FormMain->ComboBoxSerial->setCurrentIndex(index);
        QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
        if (!FormMain->ButtonConnect->isChecked() || !FormMain->ProtocolThread->Connected)
            return testing::AssertionFailure() << "not connected; beeps " << BeepCount(TBeepKind::Default)
                                               << ", frames on the line " << Board.Frames().size();
        return testing::AssertionSuccess();
    }

    // The first status request the board receives after now.
    std::optional<TSimFrame> NextPoll() const
    {
        const int64_t since = NowMicros();
        return Board.WaitForFrame(
            [since](const TSimFrame& f) { return f.Received && f.Micros > since && f.Bytes.rfind("O", 0) == 0; },
            std::chrono::seconds(5));
    }
};
