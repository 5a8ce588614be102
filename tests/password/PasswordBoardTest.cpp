// The password dialog opened from the main window against the virtual board: what is
// sent, when the operator hears a beep, and how the password button follows the board.

#include "tests/window-support/BoardFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using PasswordOnBoard = BoardWindowsTest;

struct TStep {
    const char* Caption;     // the password button before the click
    const char* Enter;
    const char* Confirm;     // typed when the row is shown, else put into the hidden field
    bool Ok;                 // OK, else CANCEL
    int Beeps;
    std::vector<std::string> Sent;  // E and P frames the board received
    const char* CaptionAfter;
};

TEST_F(PasswordOnBoard, BoardAnswerDecidesTheBeepAndTheNextMode)
{
    const TStep steps[] = {
        // A wrong password: the board stays locked.
        {"Enter Password", "wrong", "", true, 1, {"Ewrong"}, "Enter Password"},
        // The hidden confirm field has no say in enter mode.
        {"Enter Password", "1234", "other", true, 0, {"E1234"}, "Change Password"},
        {"Change Password", "New1", "new1", true, 1, {}, "Change Password"},
        {"Change Password", "New1", "New1", false, 0, {}, "Change Password"},
        // Two empty entries are equal: sent, and the board refuses an empty password.
        {"Change Password", "", "", true, 1, {"P"}, "Change Password"},
        {"Change Password", "New1", "New1", true, 0, {"PNew1"}, "Change Password"},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(testing::Message() << step.Caption << " '" << step.Enter << "' '" << step.Confirm << "'");
        ASSERT_EQ(FormMain->ButtonSetPass->text().toStdString(), step.Caption);
        Board->ClearFrames();
        ResetBeepCounts();
        const bool change = FormMain->ButtonSetPass->text().contains("Change");
        QTimer::singleShot(0, FormPassword, [&step, change] {
            EXPECT_EQ(FormPassword->LayoutConfirmPassword->isVisible(), change);
            EXPECT_EQ(FormPassword->EditEnterPassword->text(), "");
            QTest::keyClicks(FormPassword->EditEnterPassword, step.Enter);
            if (change)
                QTest::keyClicks(FormPassword->EditConfirmPassword, step.Confirm);
            else
                FormPassword->EditConfirmPassword->setText(step.Confirm);
            QTest::mouseClick(step.Ok ? FormPassword->ButtonOK : FormPassword->ButtonCancel, Qt::LeftButton);
        });
        FormMain->ButtonSetPass->click();
        EXPECT_FALSE(FormPassword->isVisible());

        std::vector<std::string> sent = Received('E');
        for (const std::string& body : Received('P'))
            sent.push_back(body);
        EXPECT_EQ(sent, step.Sent);
        EXPECT_EQ(BeepCount(TBeepKind::Default), step.Beeps);
        EXPECT_EQ(FormMain->ButtonSetPass->text().toStdString(), step.CaptionAfter);
    }

    // The board now holds the new password.
    Board->SetLocked(true);
    EXPECT_FALSE(Protocol().EnterPassword("1234"));
    EXPECT_TRUE(Protocol().EnterPassword("New1"));
}

}  // namespace
