#pragma once
// The three windows created as the program creates them, and taken down again.

#include "console/Mainform.h"
#include "parameters/Parameters.h"
#include "password/Password.h"
#include "tests/support/PatientSleep.h"
#include "widgets/Beep.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

class WindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        FormMain = new TFormMain(nullptr, Patience.Function());
        Patience.Watch(FormMain->ProtocolThread.get());
        FormParameters = new TFormParameters;
        FormPassword = new TFormPassword;
        ResetBeepCounts();
    }
    void TearDown() override
    {
        delete FormPassword;
        delete FormParameters;
        delete FormMain;
        FormPassword = nullptr;
        FormParameters = nullptr;
        FormMain = nullptr;
    }

private:
    TPatientSleep Patience;
};

// Runs dialog modally; inside runs once the dialog is up and must close it.
inline int RunModal(QDialog* dialog, std::function<void()> inside)
{
    QTimer::singleShot(0, dialog, std::move(inside));
    return dialog->exec();
}
