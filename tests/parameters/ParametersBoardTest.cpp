// The parameters window opened from the main window against the virtual board: what it
// reads, what it writes, and when it closes on its own.

#include "parameterfile/ParameterFile.h"
#include "tests/window-support/BoardFixture.h"
#include "widgets/MessageLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <climits>

namespace {

using namespace std::chrono_literals;

class ParametersOnBoard : public BoardWindowsTest {
protected:
    // Clicks the main window's Parameters button; inside runs once the window is up and
    // must close it.
    void Open(std::function<void()> inside)
    {
        QTimer::singleShot(0, FormParameters, std::move(inside));
        FormMain->ButtonParameters->click();
        EXPECT_FALSE(FormParameters->isVisible());
    }

    // Closes the window with its close box and answers the question about unsaved edits;
    // true when the question came.
    static bool CloseAnswering(QMessageBox::StandardButton answer)
    {
        bool asked = false;
        QTimer::singleShot(0, [&asked, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                EXPECT_EQ(box->objectName(), "DiscardQuestion");
                QTest::mouseClick(box->button(answer), Qt::LeftButton);
            }
        });
        FormParameters->close();
        QApplication::processEvents();
        return asked;
    }

    static std::string SBody(const TParameterSet& values)
    {
        std::string body = "S";
        for (int i = 0; i < TParameterSet::Count; ++i)
            body += std::to_string(values[i]) + ",";
        return body;
    }
};

TEST_F(ParametersOnBoard, SaveToBoardFollowsUnlockedOncePerShowingAndClosingSendsNothing)
{
    Open([this] {
        EXPECT_EQ(Received('R').size(), 1u);
        EXPECT_EQ(FormParameters->ControlValues(), Options.Parameters);
        EXPECT_FALSE(FormParameters->ButtonSaveToBoard->isEnabled());
        // Unlocking while the window is open changes nothing until the next showing.
        EXPECT_TRUE(Protocol().EnterPassword(Options.Password));
        QTest::qWait(300);
        EXPECT_FALSE(FormParameters->ButtonSaveToBoard->isEnabled());
        FormParameters->close();
    });
    Open([] {
        EXPECT_TRUE(FormParameters->ButtonSaveToBoard->isEnabled());
        QSpinBox* rampUp = FormParameters->NumberBoxRampUp;
        rampUp->setFocus();
        QTest::keySequence(rampUp, QKeySequence::SelectAll);
        QTest::keyClicks(rampUp, "4321");
        QTest::keyClick(rampUp, Qt::Key_Tab);
        // An edit that went nowhere is not dropped without a question.
        EXPECT_TRUE(CloseAnswering(QMessageBox::Cancel));
        EXPECT_TRUE(FormParameters->isVisible());
        EXPECT_EQ(rampUp->value(), 4321);
        EXPECT_TRUE(CloseAnswering(QMessageBox::Discard));
    });
    EXPECT_TRUE(Received('S').empty());
    EXPECT_TRUE(Received('Z').empty());
    EXPECT_EQ(Board->Parameters(), Options.Parameters);
    EXPECT_EQ(BeepCount(TBeepKind::Default), 0);
}

class ParametersOnBoardOutOfRange : public ParametersOnBoard {
protected:
    ParametersOnBoardOutOfRange()
    {
        Options.Locked = false;
        Options.Parameters = {
            .RampUp = 10000,
            .Speed = 123456,
            .MinPower = -1,
            .MaxPower = 101,
            .Hall = 5,         // past the last item: the box keeps its first item
            .Mode = -2,        // negative: no selection
            .Polarity = 1,
            .Current = 50,
            .CurrentTimout = INT32_MAX,
            .PosFW = -1000000,
            .PosMID = 500,
            .PosREV = INT32_MIN,
            .CanAddr = 0,
            .MotorTimeout = 10000000,
            .MiddleBehaviour = 1,
        };
    }
};

TEST_F(ParametersOnBoardOutOfRange, BoardValuesAreShownAndWrittenWithinTheBoxes)
{
    const TParameterSet shown {
        .RampUp = 9999,
        .Speed = 99999,
        .MinPower = 0,
        .MaxPower = 100,
        .Hall = 0,
        .Mode = -1,
        .Polarity = 1,
        .Current = 100,
        .CurrentTimout = 9999,
        .PosFW = -999999,
        .PosMID = 500,
        .PosREV = -999999,
        .CanAddr = 1,
        .MotorTimeout = 9999999,
        .MiddleBehaviour = 1,
    };
    TParameterSet written = shown;
    written.PosMID = -4321;

    Open([&] {
        EXPECT_EQ(FormParameters->ControlValues(), shown);
        // Hall "None": the speed and position rows are off, and still written.
        EXPECT_FALSE(FormParameters->LayoutSpeed->isEnabled());
        EXPECT_FALSE(FormParameters->LayoutPos_MID->isEnabled());
        FormParameters->NumberBoxPos_MID->setValue(-4321);
        const size_t reads = Received('R').size();
        QTest::mouseClick(FormParameters->ButtonSaveToBoard, Qt::LeftButton);
        // The refusal is said in the window, and the board's own values are read back.
        EXPECT_EQ(FormParameters->LabelMessage->text(), "The board refused the parameters");
        EXPECT_TRUE(FormParameters->LabelMessage->isVisible());
        EXPECT_EQ(Received('R').size(), reads + 1);
        EXPECT_EQ(FormParameters->NumberBoxPos_MID->value(), -4321);
        // A refused edit is not saved anywhere: closing asks.
        EXPECT_TRUE(CloseAnswering(QMessageBox::Discard));
    });
    // Mode has no selection and goes out as -1, which the board refuses: one beep.
    EXPECT_EQ(Received('S'), std::vector<std::string>{SBody(written)});
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    // The record holds what the board keeps, so the main window shows the board's mode.
    EXPECT_EQ(Protocol().ParameterSet, Options.Parameters);
}

TEST_F(ParametersOnBoardOutOfRange, LoadFromBoardKeepsOrClearsChoicesAndBoardTakesTheResult)
{
    TParameterSet board = Options.Parameters;
    board.Hall = -1;
    board.Mode = 1;
    board.MiddleBehaviour = 2;
    Open([&] {
        FormParameters->ComboBoxMode->setCurrentIndex(0);
        Board->SetParameters(board);
        QTest::mouseClick(FormParameters->ButtonLoadFromBoard, Qt::LeftButton);
        EXPECT_EQ(FormParameters->ComboBoxHall->currentIndex(), -1);
        EXPECT_EQ(FormParameters->ComboBoxMode->currentIndex(), 1);
        EXPECT_EQ(FormParameters->ComboBoxMiddleBehaviour->currentIndex(), 1);
        EXPECT_EQ(FormParameters->NumberBoxCan->value(), 1);
        // Nothing selected in Hall counts as "not None" for the speed row only.
        EXPECT_TRUE(FormParameters->LayoutSpeed->isEnabled());
        EXPECT_FALSE(FormParameters->ButtonResetEncoder->isEnabled());

        FormParameters->ComboBoxHall->setCurrentIndex(2);
        EXPECT_TRUE(FormParameters->LayoutPos_FW->isEnabled());
        QTest::mouseClick(FormParameters->ButtonSaveToBoard, Qt::LeftButton);
        FormParameters->close();
    });
    EXPECT_EQ(Received('R').size(), 2u);
    EXPECT_EQ(BeepCount(TBeepKind::Default), 0);
    const TParameterSet stored = Board->Parameters();
    EXPECT_EQ(stored.Hall, 2);
    EXPECT_EQ(stored.CanAddr, 1);
    EXPECT_EQ(stored.Speed, 99999);
    EXPECT_EQ(stored.PosREV, -999999);
    EXPECT_EQ(Received('S'), std::vector<std::string>{SBody(stored)});
}

TEST_F(ParametersOnBoard, ResetEncoderSendsZ)
{
    Open([] {
        EXPECT_EQ(FormParameters->ComboBoxHall->currentIndex(), 2);
        EXPECT_TRUE(FormParameters->ButtonResetEncoder->isEnabled());
        QTest::mouseClick(FormParameters->ButtonResetEncoder, Qt::LeftButton);
        FormParameters->close();
    });
    EXPECT_EQ(Received('Z'), std::vector<std::string>{"Z"});
    EXPECT_TRUE(Received('S').empty());
    EXPECT_EQ(BeepCount(TBeepKind::Default), 0);
}

TEST_F(ParametersOnBoard, ClosesWhenTheMainWindowFindsTheLinkLost)
{
    bool closedByTheMainWindow = true;
    Open([&] {
        Board->SetSilent(true);
        // A safety net, far beyond the eleven failed polls the main window waits for.
        QTimer::singleShot(30s, FormParameters, [&] {
            closedByTheMainWindow = false;
            FormParameters->close();
        });
    });
    EXPECT_TRUE(closedByTheMainWindow);
    EXPECT_FALSE(Protocol().Connected);
    EXPECT_FALSE(FormMain->ButtonConnect->isChecked());
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    EXPECT_TRUE(Received('S').empty());
    EXPECT_EQ(FormMain->LabelMessage->text(), "Link to COM4 lost");
}

// A file dialog open over the window goes with it, and a file chosen after the window has
// gone is neither written from it nor read into it.
TEST_F(ParametersOnBoard, ALostLinkClosesAnOpenFileDialogAndNothingIsSavedOrLoaded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("late.pa1");
    bool dialogWasOpen = false, closedByTheMainWindow = true;
    Open([&] {
        // The window's own save dialog, left open while the link goes.
        QTimer::singleShot(0, FormParameters, [&] {
            dialogWasOpen = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
            Board->SetSilent(true);
            QTimer::singleShot(30s, FormParameters, [&] {
                closedByTheMainWindow = false;
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
                QTimer::singleShot(0, FormParameters, [] { FormParameters->CloseForLostLink(); });
            });
        });
        QTest::mouseClick(FormParameters->ButtonSaveToFile, Qt::LeftButton);
    });
    EXPECT_TRUE(dialogWasOpen);
    EXPECT_TRUE(closedByTheMainWindow);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(FormParameters->findChildren<QFileDialog*>().empty()
                || !FormParameters->findChildren<QFileDialog*>().front()->isVisible());

    // A dialog that hands back a file only after its window has gone.
    const auto afterTheWindowWent = [path] {
        (void)QTest::qWaitFor([] { return !FormParameters->isVisible(); }, 30000);
        return path;
    };
    Board->SetSilent(false);
    QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
    ASSERT_TRUE(Protocol().Connected);
    FormParameters->SaveDialogPar = afterTheWindowWent;
    Open([&] {
        Board->SetSilent(true);
        QTest::mouseClick(FormParameters->ButtonSaveToFile, Qt::LeftButton);
    });
    EXPECT_FALSE(QFile::exists(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Parameters]\r\nCanAddr=77\r\n");
    file.close();
    Board->SetSilent(false);
    QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
    ASSERT_TRUE(Protocol().Connected);
    FormParameters->OpenDialogPar = afterTheWindowWent;
    Open([&] {
        Board->SetSilent(true);
        QTest::mouseClick(FormParameters->ButtonLoadFromFile, Qt::LeftButton);
    });
    EXPECT_NE(FormParameters->NumberBoxCan->value(), 77);
}

}  // namespace
