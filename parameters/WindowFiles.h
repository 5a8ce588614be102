#pragma once
// The Qt side of parameter files: the file dialogs and the "Saved" time stamp.

#include <QDateTime>
#include <QLocale>
#include <QString>

class QWidget;

// Runs the save dialog in the folder of the file chosen last in this run by any file
// dialog of the program, at first in the current working directory; empty when cancelled.
QString RunSaveParameterDialog(QWidget* parent);

// Runs the open dialog, starting where the save dialog does; empty when cancelled.
QString RunOpenParameterDialog(QWidget* parent);

// Forgets the folder chosen last: the next dialog starts in the working directory.
void ForgetParameterFolder();

// The short date and, unless it is exactly midnight, one blank and the long time.
QString SavedText(const QDateTime& when, const QLocale& locale = QLocale::system());
