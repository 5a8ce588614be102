#include "parameters/WindowFiles.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The folder of the file chosen last in this run; the working folder until then.
QString& LastFolder()
{
    static QString folder;
    return folder;
}

QString RunParameterDialog(QWidget* parent, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter("Parameters (*.pa1)");
    // The filter reads "Parameters", without its pattern.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDefaultSuffix("pa1");
    dialog.setDirectory(LastFolder().isEmpty() ? QDir::currentPath() : LastFolder());
    // Overwrite confirmation is on by default for a save dialog; make it explicit.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    LastFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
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
    LastFolder().clear();
}

QString SavedText(const QDateTime& when, const QLocale& locale)
{
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0))
        text += ' ' + locale.toString(when, locale.timeFormat(QLocale::LongFormat));
    return text;
}
