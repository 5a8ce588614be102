#include "console/Mainform.h"
#include "parameters/Parameters.h"
#include "password/Password.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FormMain = new TFormMain;
    FormParameters = new TFormParameters;
    FormPassword = new TFormPassword;
    FormMain->show();
    app.exec();
    delete FormPassword;
    delete FormParameters;
    delete FormMain;
    return 0;
}
