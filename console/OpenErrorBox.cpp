#include "console/OpenErrorBox.h"

#include "console/Mainform.h"
#include "serial/Commio.h"
#include "serial/OpenFailure.h"
#include "serial/PortNames.h"
#include "widgets/Beep.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

void ShowOpenError(const std::string& name, int error)
{
    Beep(TBeepKind::Warning);
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ProgramName),
                    "Error opening " + QString::fromStdString(name), QMessageBox::Ok,
                    QApplication::activeWindow());
    // The name and the paths are shown as they are, never interpreted as markup.
    box.setTextFormat(Qt::PlainText);
    box.setObjectName("OpenErrorBox");
    box.setInformativeText(QString::fromStdString(OpenFailureText(name, error, ResolvePort(name).Device)));
    if (auto* informative = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
        informative->setTextFormat(Qt::PlainText);
    box.exec();
}

void InstallOpenErrorHandler()
{
    SetOpenErrorHandler(ShowOpenError);
}
