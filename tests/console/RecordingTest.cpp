// Recording the answered polls from the main window into the tool's CSV: started and
// stopped by the operator, ended by a lost link or a failed write with its rows kept.

#include "tests/console/ConsoleSteps.h"
#include "tests/support/FileSizeLimit.h"
#include "recording/StatusCsv.h"
#include "recording/StatusRecorder.h"
#include "widgets/MessageLabel.h"

#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace {

constexpr const char* Caption = "VorelDRV  ver 1.07";

// One row of the tool's CSV, by column name.
struct TRow {
    std::map<std::string, std::string> Fields;
    int Number(const std::string& name) const { return std::stoi(Fields.at(name)); }
};

// The rows of a recording, checked against the tool's header: every line whole and with
// as many fields as the header names.
std::vector<TRow> ReadRecording(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_TRUE(text.rfind(StatusCsvHeader(), 0) == 0) << "the tool's header first";
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << "the file ends with a whole line";
    std::vector<std::string> names;
    std::vector<TRow> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        while (std::getline(split, field, ','))
            fields.push_back(field);
        if (names.empty()) {
            names = fields;
            continue;
        }
        EXPECT_EQ(fields.size(), names.size()) << line;
        TRow row;
        for (size_t i = 0; i < std::min(fields.size(), names.size()); ++i)
            row.Fields[names[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

class RecordingTest : public BoardTest {
protected:
    QTemporaryDir Folder;
    std::string Path;
    int Dialogs = 0;

    void SetUp() override
    {
        BoardTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        Path = Folder.filePath("board.csv").toStdString();
        FormMain->RecordDialog = [this] {
            ++Dialogs;
            return QString::fromStdString(Path);
        };
        Board.SetCountPolls(true);
        FormMain->LabelMessage->ShowMilliseconds = 60000;
        ASSERT_TRUE(ConnectBoard());
        FormMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
    }

    void PressCtrlR() { QTest::keyClick(FormMain, Qt::Key_R, Qt::ControlModifier); }

    size_t RowsWritten() const { return FormMain->Recorder->Rows(); }
    bool WaitForRows(size_t count)
    {
        return QTest::qWaitFor([&] { return RowsWritten() >= count; }, 10000);
    }
};

TEST_F(RecordingTest, ARecordingFollowsTheMotorInTheToolsColumnsUntilCtrlR)
{
    const QStringList entries = ChooseFromContextMenu(*FormMain, "Record...");
    EXPECT_EQ(entries, (QStringList{"Trends...", "Record..."}));
    ASSERT_EQ(Dialogs, 1);
    ASSERT_TRUE(FormMain->Recording());
    EXPECT_EQ(FormMain->windowTitle(), QString(Caption) + " - recording board.csv");
    EXPECT_EQ(FormMain->ActionRecord->text(), "Stop recording");

    QTest::mouseClick(FormMain->ButtonFWD, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return FormMain->ProtocolThread->StatusPolls.Newest()->Live.MotorSpeed > 0; }, 5000));
    ASSERT_TRUE(WaitForRows(20));
    PressCtrlR();
    EXPECT_FALSE(FormMain->Recording());
    EXPECT_EQ(Dialogs, 1) << "stopping asks nothing";
    EXPECT_EQ(FormMain->windowTitle(), Caption);
    EXPECT_EQ(FormMain->ActionRecord->text(), "Record...");

    const std::vector<TRow> rows = ReadRecording(Path);
    ASSERT_EQ(rows.size(), RowsWritten());
    // Every answered poll once: the board's counter moves on by one from row to row.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Number("param_lock"), rows[i - 1].Number("param_lock") + 1) << "row " << i;
    // The motor went forward: the position grew and the forward command lamp lit.
    EXPECT_GT(rows.back().Number("position"), rows.front().Number("position"));
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i].Number("position"), rows[i - 1].Number("position"));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const TRow& r) { return r.Number("speed_rpm") > 0; }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const TRow& r) { return r.Fields.at("cmd_fwd") == "1"; }));
    EXPECT_EQ(BeepCount(TBeepKind::Default), 0);
}

TEST_F(RecordingTest, ALostLinkOrADisconnectStopsTheRecordingWithItsRows)
{
    PressCtrlR();
    ASSERT_TRUE(FormMain->Recording());
    ASSERT_TRUE(WaitForRows(5));
    ASSERT_TRUE(Board.Unplug());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FormMain->ButtonConnect->isChecked(); }, 10000));
    EXPECT_FALSE(FormMain->Recording());
    EXPECT_EQ(FormMain->windowTitle(), Caption);
    EXPECT_EQ(FormMain->LabelMessage->text(), "Link to COM1 lost, recording stopped");
    const size_t kept = RowsWritten();
    EXPECT_EQ(ReadRecording(Path).size(), kept);
    // Disconnected, there is nothing to record.
    EXPECT_FALSE(FormMain->ActionRecord->isEnabled());
    PressCtrlR();
    EXPECT_EQ(Dialogs, 1);

    // A second recording into the same file, ended by Disconnect, appends to the first.
    ASSERT_TRUE(Board.Replug());
    QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
    ASSERT_TRUE(FormMain->ProtocolThread->Connected);
    PressCtrlR();
    ASSERT_TRUE(FormMain->Recording());
    ASSERT_TRUE(WaitForRows(5));
    QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
    EXPECT_FALSE(FormMain->Recording());
    EXPECT_EQ(FormMain->LabelMessage->text(), "Recording stopped: disconnected from COM1");
    EXPECT_EQ(ReadRecording(Path).size(), kept + RowsWritten());
}

// The disk fills up under the recording: it stops with a message beside a beep, the rows
// before stay whole, and the console goes on.
TEST_F(RecordingTest, AFailedWriteStopsTheRecordingAndKeepsItsRows)
{
    PressCtrlR();
    ASSERT_TRUE(FormMain->Recording());
    ASSERT_TRUE(WaitForRows(5));
    TFileSizeLimit limit(static_cast<rlim_t>(std::filesystem::file_size(Path)) + 300);
    ASSERT_TRUE(limit);
    const bool stopped = QTest::qWaitFor([] { return !FormMain->Recording(); }, 10000);
    limit.Lift();
    ASSERT_TRUE(stopped);

    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    EXPECT_EQ(FormMain->LabelMessage->text(),
              QString::fromStdString("Recording stopped: Cannot write the CSV file " + Path +
                                     ": the file would be larger than the system allows."));
    EXPECT_EQ(FormMain->windowTitle(), Caption);
    const std::vector<TRow> rows = ReadRecording(Path);
    EXPECT_EQ(rows.size(), RowsWritten());
    EXPECT_GT(rows.size(), 5u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Number("param_lock"), rows[i - 1].Number("param_lock") + 1) << "row " << i;
    // Nothing else changed: still connected and moving on command.
    EXPECT_TRUE(FormMain->ProtocolThread->Connected);
    QTest::mouseClick(FormMain->ButtonFWD, Qt::LeftButton);
    EXPECT_TRUE(NextPoll());
}

}  // namespace
