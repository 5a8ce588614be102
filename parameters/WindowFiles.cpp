/*
 * Builds the open and save dialogs for parameter files and the date text a saved file carries.
 * Both dialogs share one setup that differs only in accept mode and file mode, and RunInLastFolder
 * runs it. SavedText formats a date and time in the given locale.
 */
#include "parameters/WindowFiles.h"

#include "widgets/FileDialogs.h"

#include <QFileDialog>

namespace {

QString RunParameterDialog(QWidget* parent, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // A save may name a file that does not exist yet; an open accepts only an existing file.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter("Parameters (*.pa1)");
    // The filter reads "Parameters", without its pattern.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // A name typed without a suffix gets ".pa1" appended.
    dialog.setDefaultSuffix("pa1");
    // Overwrite confirmation is on by default for a save dialog; make it explicit.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    return RunInLastFolder(dialog);
}

}  // namespace

QString RunSaveParameterDialog(QWidget* parent)
{
    return RunParameterDialog(parent, QFileDialog::AcceptSave);
}

QString RunOpenParameterDialog(QWidget* parent)
{
    return RunParameterDialog(parent, QFileDialog::AcceptOpen);
}

void ForgetParameterFolder()
{
    ForgetLastFolder();
}

QString SavedText(const QDateTime& when, const QLocale& locale)
{
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    // A time of exactly midnight leaves the text as the date alone.
    if (when.time() != QTime(0, 0))
        text += ' ' + locale.toString(when, locale.timeFormat(QLocale::LongFormat));
    return text;
}
