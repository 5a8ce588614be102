/*
 * Keeps one folder for the whole run in a function-local static string. Each accepted choice
 * updates it, and every dialog run through these functions starts there.
 */
#include "widgets/FileDialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString& LastFolder()
{
    static QString folder;
    return folder;
}

}  // namespace

void StartInLastFolder(QFileDialog& dialog)
{
    dialog.setDirectory(LastFolder().isEmpty() ? QDir::currentPath() : LastFolder());
}

QString RunInLastFolder(QFileDialog& dialog)
{
    StartInLastFolder(dialog);
    // On cancel or an empty selection, the result is empty and the folder is left unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    LastFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

void ForgetLastFolder()
{
    LastFolder().clear();
}

QString RunSaveDialog(QWidget* parent, const TSaveDialogSetup& setup)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(setup.Filter);
    dialog.setDefaultSuffix(setup.Suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.ConfirmOverwrite);
    StartInLastFolder(dialog);
    // The proposed name carries no path and is set after the folder, so it is offered inside the
    // last folder.
    dialog.selectFile(setup.Name);
    return RunInLastFolder(dialog);
}
