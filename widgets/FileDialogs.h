#pragma once
// The file dialogs of every window start in one folder: that of the file chosen last in
// this run, at first the working folder.

#include <QFileDialog>
#include <QString>

// Sets up dialog to start in the folder of the file chosen last.
void StartInLastFolder(QFileDialog& dialog);
// Runs dialog; the chosen file, whose folder the next dialog starts in, or empty when
// cancelled.
QString RunInLastFolder(QFileDialog& dialog);
// Forgets the folder chosen last: the next dialog starts in the working folder.
void ForgetLastFolder();

// What a save dialog offers: a filter such as "CSV files (*.csv)", the suffix a name
// without one gets, and the name it proposes.
struct TSaveDialogSetup {
    QString Filter;
    QString Suffix;
    QString Name;
    bool ConfirmOverwrite = true;  // false where the file is appended to, not replaced
};
// Runs a save dialog in the last folder; the chosen file, or empty when cancelled.
QString RunSaveDialog(QWidget* parent, const TSaveDialogSetup& setup);
