#include "console/OpenErrorBox.h"

#include "console/Mainform.h"
#include "serial/Commio.h"
#include "serial/OpenFailure.h"
#include "serial/PortNames.h"
#include "widgets/Beep.h"
#include "widgets/BusyTime.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace {
int OpenErrors = 0;
}  // namespace

void ShowOpenError(const std::string& name, int error)
{
    ++OpenErrors;
    Beep(TBeepKind::Warning);
    // The box waits for the operator inside a connect: no busy cursor over it.
    const TBusyPause pause;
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

int OpenErrorCount()
{
    return OpenErrors;
}

void InstallOpenErrorHandler()
{
    SetOpenErrorHandler(ShowOpenError);
}
