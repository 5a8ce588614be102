/*
 * Checks a freshly built main form before any connection. The first test covers the title and
 * size, shows every command button disabled and Connect checkable but unchecked, and finds the
 * port list holding one entry with none chosen. It also finds every readout at zero or empty,
 * every lamp dark and the display timer already running at a 100 ms interval. The second test
 * finds each control by its objectName, so lookups by name keep working.
 */
#include "console/Mainform.h"
#include "console/PortComboBox.h"
#include "widgets/ClickLabel.h"
#include "widgets/Lamp.h"
#include "widgets/PictureButton.h"
#include "widgets/ValueBar.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(MainformStart, ShowsTheClearedRecordWithEverythingDisabled)
{
    TFormMain form;
    EXPECT_EQ(form.windowTitle(), "VorelDRV  ver 1.07");
    EXPECT_TRUE(form.ShowErrors);
    EXPECT_EQ(form.size(), QSize(740, 500));

    // The casts give the initializer list one element type; streaming objectName into the failure
    // names the button that was enabled.
    for (QPushButton* b : {form.ButtonConnect, form.ButtonSetPass, form.ButtonParameters,
                           static_cast<QPushButton*>(form.ButtonStop), form.ButtonREV, form.ButtonMID,
                           form.ButtonFWD, static_cast<QPushButton*>(form.ButtonMANREV),
                           static_cast<QPushButton*>(form.ButtonMANFWD)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(form.ButtonConnect->text(), "Connect");
    EXPECT_FALSE(form.ButtonConnect->isChecked());
    EXPECT_TRUE(form.ButtonConnect->isCheckable());
    EXPECT_EQ(form.ButtonSetPass->text(), "Enter Password");
    EXPECT_TRUE(form.ButtonProva->isHidden());

    // One entry but index -1: something is listed yet nothing is chosen, which matches Connect
    // starting disabled.
    EXPECT_EQ(form.ComboBoxSerial->count(), 1);
    EXPECT_EQ(form.ComboBoxSerial->currentIndex(), -1);
    // Reached with Tab, as the buttons are.
    EXPECT_EQ(form.ComboBoxSerial->focusPolicy(), Qt::TabFocus);

    // Supply and current show two decimals with a comma and a leading space; every other counter
    // shows a bare 0.
    for (QLabel* t : {form.TextSupply, form.TextCurrent})
        EXPECT_EQ(t->text(), " 0,00");
    for (QLabel* t : {form.TextSpeed, form.TextPower, form.TextPosition, form.TextPowerOnC, form.TextPowerOnT,
                      form.TextMotorOnC, form.TextMotorOnT, form.TextRelay1, form.TextRelay2,
                      form.TextPowerFailC, form.TextCurrentFail})
        EXPECT_EQ(t->text(), "0") << t->objectName().toStdString();
    for (QProgressBar* bar : {form.ProgressBarSupply, form.ProgressBarCurrent, form.ProgressBarSpeed,
                              form.ProgressBarPower})
        EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(form.TextProduct->text(), "");
    EXPECT_EQ(form.TextVersion->text(), "");
    EXPECT_EQ(form.LabelMode->text(), "Manual");
    EXPECT_EQ(form.TextCommandsMID->text(), "STOP");
    for (TLamp* lamp : {form.CircleLimitREV, form.CircleLimitMID, form.CircleLimitFWD, form.CircleCommandsREV,
                        form.CircleCommandsMID, form.CircleCommandsFWD})
        EXPECT_FALSE(lamp->Lit());
    EXPECT_EQ(form.LabelErr->text(), "");

    // The timer runs from construction, with no connection yet.
    EXPECT_EQ(form.TimerDisplay->interval(), 100);
    EXPECT_TRUE(form.TimerDisplay->isActive());
}

TEST(MainformStart, EveryControlCarriesItsNameAsObjectName)
{
    TFormMain form;
    const char* names[] = {"FormMain", "ScaledLayoutMain", "LayoutSupply", "ProgressBarSupply", "TextSupply",
                           "LabelCurrent", "TextPosition", "LayoutInfo", "TextProduct", "TextVersion",
                           "LabelModeLab", "LabelMode", "CircleLimitREV", "CircleLimitFWD",
                           "CircleCommandsMID", "TextCommandsMID", "TextPowerOnC", "TextCurrentFail",
                           "LayoutErr", "RectangleErr", "LabelErr", "ComboBoxSerial", "ButtonConnect",
                           "AniIndicatorConnect", "ButtonSetPass", "ButtonParameters", "LayoutButtonsSemi",
                           "ButtonStop", "ButtonREV", "ButtonMID", "ButtonFWD", "LayoutButtonsManual",
                           "ButtonMANREV", "ButtonMANFWD", "LayoutLogo", "ImageLogo", "FloatAnimationLogo",
                           "ButtonProva", "TimerDisplay"};
    for (const char* name : names) {
        // findChild searches only below the form, so the form's own name is checked against the
        // form itself first.
        QObject* found = form.objectName() == name ? &form : form.findChild<QObject*>(name);
        EXPECT_NE(found, nullptr) << name;
    }
}
