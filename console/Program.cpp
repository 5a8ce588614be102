#include "console/Program.h"

#include "console/Application.h"
#include "console/Mainform.h"
#include "console/OpenErrorBox.h"
#include "parameters/Parameters.h"
#include "password/Password.h"
#include "serial/Commio.h"

#include <memory>

int RunProgram(int& argc, char* argv[], const std::function<void()>& beforeLoop)
{
    // Created outside the try block so that an exception from later steps can still be shown.
    std::unique_ptr<TApplication> app;
    try {
        app = std::make_unique<TApplication>(argc, argv);
        TApplication::setApplicationName(QString::fromLatin1(ProgramName));
        TApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
        InstallOpenErrorHandler();
        FormMain = new TFormMain;
        FormParameters = new TFormParameters;
        FormPassword = new TFormPassword;
        FormMain->show();
        if (beforeLoop)
            beforeLoop();
        app->exec();
    } catch (...) {
        if (app)
            ShowException(std::current_exception());
    }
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
