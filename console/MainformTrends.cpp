// The trend window and the recording of answered status polls, reached by Ctrl+T and
// Ctrl+R and by the context menu on the main window's background.

#include "console/Mainform.h"

#include "recording/StatusRecorder.h"
#include "trends/Trends.h"
#include "widgets/Beep.h"
#include "widgets/FileDialogs.h"
#include "widgets/MessageLabel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

namespace {

// Opens the trend window and records answered status polls to a CSV file, through two actions with
// Ctrl+T and Ctrl+R that also fill the context menu on the window's background. BuildTrendActions
// must run first, because it creates the recorder, both actions and the save dialog that the other
// methods use. A recording starts only while connected and takes new rows through
// TakeRecordedRows. Each start, stop or failed write refreshes the caption and the record action.
// Text turns the recorder's UTF-8 messages into QString.
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

}  // namespace

void TFormMain::BuildTrendActions()
{
    // Until this runs Recorder is null, and Recording() reads that as not recording.
    Recorder = std::make_unique<TStatusRecorder>();
    ActionTrends = new QAction("Trends...", this);
    ActionTrends->setObjectName("ActionTrends");
    ActionTrends->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(ActionTrends, &QAction::triggered, this, &TFormMain::ShowTrends);
    addAction(ActionTrends);
    ActionRecord = new QAction("Record...", this);
    ActionRecord->setObjectName("ActionRecord");
    ActionRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(ActionRecord, &QAction::triggered, this, &TFormMain::ActionRecordTriggered);
    addAction(ActionRecord);
    // Recordings are appended to, as the tool's are, so choosing a file is no overwrite.
    RecordDialog = [this] {
        // The default file name is voreldrv- followed by the current date and time to the second.
        return RunSaveDialog(this, {"CSV files (*.csv)", "csv",
                                    QDateTime::currentDateTime().toString("'voreldrv-'yyyy-MM-dd-HHmmss'.csv'"), false});
    };
    UpdateRecordAction();
}

void TFormMain::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.setObjectName("MenuMain");
    menu.addAction(ActionTrends);
    menu.addAction(ActionRecord);
    menu.exec(event->globalPos());
}

void TFormMain::ShowTrends()
{
    if (!FormTrends)
        FormTrends = new TFormTrends(ProtocolThread->StatusPolls, this);
    FormTrends->show();
    FormTrends->raise();
    FormTrends->activateWindow();
}

bool TFormMain::Recording() const
{
    return Recorder && Recorder->Recording();
}

void TFormMain::ActionRecordTriggered()
{
    if (Recording()) {
        StopRecording(QString());
        return;
    }
    // While not connected the action does nothing, and no dialog opens.
    if (!ProtocolThread->Connected)
        return;
    const QString path = RecordDialog();
    if (path.isEmpty())
        return;
    // The link may have gone while the dialog was open.
    if (!ProtocolThread->Connected || !ButtonConnect->isChecked()) {
        Beep();
        LabelMessage->Show("No recording: the board is no longer connected");
        return;
    }
    const TCsvWritten started =
        Recorder->Start(path.toStdString(), ProtocolThread->StatusPolls, ProtocolThread->ConnectionNumber);
    // A failed start is only reported; the caption and the action are still refreshed below.
    if (!started) {
        Beep();
        LabelMessage->Show(Text(started.Message));
    }
    UpdateCaption();
    UpdateRecordAction();
}

bool TFormMain::StopRecording(const QString& why)
{
    if (!Recording())
        return true;
    const TCsvWritten stopped = Recorder->Stop(ProtocolThread->StatusPolls);
    UpdateCaption();
    UpdateRecordAction();
    if (!stopped) {
        Beep();
        LabelMessage->Keep("Recording stopped: " + Text(stopped.Message));
        return false;
    }
    if (!why.isEmpty())
        LabelMessage->Show("Recording stopped: " + why);
    return true;
}

void TFormMain::TakeRecordedRows()
{
    if (!Recording())
        return;
    const TCsvWritten taken = Recorder->Take(ProtocolThread->StatusPolls);
    if (taken)
        return;
    // The rows written before stay in the file; nothing else of the console changes.
    Beep();
    LabelMessage->Keep("Recording stopped: " + Text(taken.Message));
    UpdateCaption();
    UpdateRecordAction();
}

void TFormMain::UpdateCaption()
{
    QString caption = QString::fromLatin1(ProgramName) + "  " + QString::fromLatin1(ProgramVersion);
    if (Recording())
        caption += " - recording " + QFileInfo(QString::fromStdString(Recorder->Path())).fileName();
    setWindowTitle(caption);
}

void TFormMain::UpdateRecordAction()
{
    const bool recording = Recording();
    ActionRecord->setText(recording ? "Stop recording" : "Record...");
    // Enabled while a recording runs, so that it can always be stopped, and otherwise only while
    // connected.
    ActionRecord->setEnabled(recording || ProtocolThread->Connected);
}
