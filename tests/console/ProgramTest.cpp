// The whole program run, from the entry's point of view: each test runs it once, with its
// own application object, so this file has a main of its own.

#include "console/Mainform.h"
#include "console/Program.h"
#include "parameters/Parameters.h"
#include "password/Password.h"
#include "sim/SimServer.h"
#include "tests/console/ConsoleSteps.h"
#include "tests/support/PtyPair.h"
#include "widgets/Beep.h"

#include <QApplication>
#include <QMessageBox>
#include <QGuiApplication>
#include <QSpinBox>
#include <QTimer>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace {
// Accepts every message box that comes up and keeps its text in texts; the watch ends
// with the application.
void WatchBoxes(QStringList& texts)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            texts.append(box->text());
            box->accept();
        }
    });
    timer->start(20);
}

int RunOnce(const std::function<void()>& beforeLoop)
{
    static int argc = 1;
    static char name[] = "voreldrv";
    static char* argv[] = {name, nullptr};
    return RunProgram(argc, argv, beforeLoop);
}
}  // namespace

TEST(Program, ExceptionsInHandlersAreShownAndClosingWhileConnectedEndsTheRun)
{
    UsePrivatePortDirectory();
    TSimServer board;
    ASSERT_TRUE(board.Start("COM1"));
    QStringList seen;
    bool stillRunning = false;
    const int code = RunOnce([&] {
        WatchBoxes(seen);
        // Whatever happens below, the run ends.
        QTimer::singleShot(3000, [&] {
            stillRunning = FormMain->ProtocolThread->Connected;
            FormMain->close();
        });
        EXPECT_TRUE(FormMain->isVisible());
        EXPECT_FALSE(FormParameters->isVisible());
        EXPECT_FALSE(FormPassword->isVisible());
        EXPECT_EQ(FormMain->windowTitle(), "VorelDRV  ver 1.07");
        // The desktop finds the icon and the name by this id.
        EXPECT_EQ(QGuiApplication::desktopFileName(), "io.github.voreldrv.VorelDRV");
        EXPECT_FALSE(QApplication::windowIcon().pixmap(64).isNull());
        ASSERT_TRUE(ChoosePort(*FormMain, "COM1"));
        QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
        ASSERT_TRUE(FormMain->ProtocolThread->Connected);
        QTimer::singleShot(0, [] { throw std::runtime_error("Handler failed"); });
        QTimer::singleShot(50, [] { throw 42; });
    });
    EXPECT_EQ(code, 0);
    seen.sort();  // a second box may come up over the first
    EXPECT_EQ(seen, QStringList({"", "Handler failed"}));
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(FormMain, nullptr);
    // The closing frame is the last thing the board heard.
    const std::vector<TSimFrame> frames = board.Frames();
    auto last = std::find_if(frames.rbegin(), frames.rend(), [](const TSimFrame& f) { return f.Received; });
    ASSERT_NE(last, frames.rend());
    EXPECT_EQ(last->Bytes, "Q99990135\r");
}

// A signal ends the run as the close button does, also with a window open over the main
// window and edits in it that were never saved: no question, the closing frame last.
TEST(Program, TerminationSignalsCloseLikeTheCloseButton)
{
    // The virtual board's threads start before the program's run; they must not take the
    // signal the default way, as no thread of the real program does.
    sigset_t set, old;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &set, &old), 0);
    UsePrivatePortDirectory();
    TSimServer board;
    ASSERT_TRUE(board.Start("COM1"));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        board.ClearFrames();
        QStringList seen;
        bool ended = true, edited = false;
        const int code = RunOnce([&] {
            WatchBoxes(seen);
            QTimer::singleShot(15000, [&] {
                ended = false;
                FormMain->CloseBySignal();
            });
            ASSERT_TRUE(ChoosePort(*FormMain, "COM1"));
            QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
            ASSERT_TRUE(FormMain->ProtocolThread->Connected);
            QTimer::singleShot(0, [&] {
                QTimer::singleShot(0, FormParameters, [&, signal] {
                    QTest::keyClicks(FormParameters->NumberBoxRampUp, "7");
                    edited = FormParameters->HasUnsavedEdits();
                    kill(getpid(), signal);
                });
                QTest::mouseClick(FormMain->ButtonParameters, Qt::LeftButton);
            });
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(edited);
        EXPECT_TRUE(seen.isEmpty()) << seen.join("|").toStdString();
        EXPECT_EQ(FormMain, nullptr);
        const std::vector<TSimFrame> frames = board.Frames();
        auto last = std::find_if(frames.rbegin(), frames.rend(), [](const TSimFrame& f) { return f.Received; });
        ASSERT_NE(last, frames.rend());
        EXPECT_EQ(last->Bytes, "Q99990135\r");
    }
    board.Stop();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(Program, AnExceptionEscapingToTheEntryShowsAnEmptyBoxAndEndsWithZero)
{
    QStringList seen;
    const int code = RunOnce([&] {
        WatchBoxes(seen);
        throw 7;  // not a standard exception
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen, QStringList({""}));
    EXPECT_EQ(FormMain, nullptr);
    EXPECT_EQ(FormParameters, nullptr);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return RUN_ALL_TESTS();
}
