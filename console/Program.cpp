#include "console/Program.h"

#include "console/Application.h"
#include "console/Mainform.h"
#include "console/OpenErrorBox.h"
#include "console/TerminationSignals.h"
#include "parameters/Parameters.h"
#include "password/Password.h"
#include "serial/Commio.h"

#include <QIcon>
#include <QSocketNotifier>
#include <memory>

// The logo comes from this library's resources, which a static library must register.
static void RegisterResources()
{
    Q_INIT_RESOURCE(console);
}

namespace {
// The desktop file and the icon are named after this id.
constexpr const char* DesktopId = "io.github.voreldrv.VorelDRV";
}  // namespace

int RunProgram(int& argc, char* argv[], const std::function<void()>& beforeLoop)
{
    // Before the application and the worker start their threads, so that they inherit the
    // blocked signals and only the event loop hears them.
    TTerminationSignals termination;
    // Created outside the try block so that an exception from later steps can still be shown.
    std::unique_ptr<TApplication> app;
    std::unique_ptr<QSocketNotifier> signalWatch;
    try {
        app = std::make_unique<TApplication>(argc, argv);
        TApplication::setApplicationName(QString::fromLatin1(ProgramName));
        TApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
        TApplication::setDesktopFileName(QString::fromLatin1(DesktopId));
        RegisterResources();
        TApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(DesktopId))));
        InstallOpenErrorHandler();
        FormMain = new TFormMain;
        FormParameters = new TFormParameters;
        FormPassword = new TFormPassword;
        if (termination.Descriptor() >= 0) {
            signalWatch = std::make_unique<QSocketNotifier>(termination.Descriptor(), QSocketNotifier::Read);
            // A signal ends the run as the close button does: closing frame last, exit 0.
            QObject::connect(signalWatch.get(), &QSocketNotifier::activated, [&termination] {
                if (termination.Take() != 0 && FormMain)
                    FormMain->CloseBySignal();
            });
        }
        FormMain->show();
        if (beforeLoop)
            beforeLoop();
        app->exec();
    } catch (...) {
        if (app)
            ShowException(std::current_exception());
    }
    signalWatch.reset();
    SetOpenErrorHandler(nullptr);
    delete FormPassword;
    FormPassword = nullptr;
    delete FormParameters;
    FormParameters = nullptr;
    // Its destructor stops and joins the worker before the protocol object goes.
    delete FormMain;
    FormMain = nullptr;
    return 0;
}
