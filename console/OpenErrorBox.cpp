#include "console/OpenErrorBox.h"

#include "console/Mainform.h"
#include "serial/Commio.h"
#include "serial/PortNames.h"
#include "widgets/Beep.h"

#include <QApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstring>

std::string OpenErrorHint(const std::string& name, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "Permission denied: add your user to the dialout group, then log in again.";
    case EBUSY:
        return "The port is in use by another program.";
    case ENOENT:
    case ENODEV:
    case ENXIO: {
        const std::vector<std::string> devices = DeviceCandidates(name, PortDirectory());
        if (devices.empty())
            return "No such port.";
        std::string text = "No device for " + name + "; looked for ";
        for (size_t i = 0; i < devices.size(); ++i)
            text += (i == 0 ? "" : i + 1 == devices.size() ? " and " : ", ") + devices[i];
        return text + ".";
    }
    case 0:
        return "Not a port name of the form COM<number>.";
    default:
        return std::strerror(error);
    }
}

void ShowOpenError(const std::string& name, int error)
{
    Beep(TBeepKind::Warning);
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ProgramName),
                    "Error opening " + QString::fromStdString(name), QMessageBox::Ok,
                    QApplication::activeWindow());
    // The name is shown as it is, never interpreted as markup.
    box.setTextFormat(Qt::PlainText);
    box.setObjectName("OpenErrorBox");
    const std::string hint = OpenErrorHint(name, error);
    if (!hint.empty())
        box.setInformativeText(QString::fromStdString(hint));
    box.exec();
}

void InstallOpenErrorHandler()
{
    SetOpenErrorHandler(ShowOpenError);
}
