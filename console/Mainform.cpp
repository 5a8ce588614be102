#include "console/Mainform.h"

#include "console/DisplayFormat.h"
#include "console/PortComboBox.h"
#include "parameters/Parameters.h"
#include "password/Password.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/Beep.h"
#include "widgets/ClickLabel.h"
#include "widgets/Lamp.h"
#include "widgets/LogoImage.h"
#include "widgets/PictureButton.h"
#include "widgets/ScaledLayout.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

TFormMain* FormMain = nullptr;

namespace {
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}
}  // namespace

void TFormMain::SetTextColour(QWidget* widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

TFormMain::TFormMain(QWidget* parent) : QWidget(parent)
{
    setObjectName("FormMain");
    BuildControls();
    setWindowTitle(QString::fromLatin1(ProgramName) + "  " + QString::fromLatin1(ProgramVersion));
    resize(ScaledLayoutMain->DesignSize());
    ShowErrors = true;
    ProtocolThread = std::make_unique<TDRV_Protocol>();
    RefreshLive();
    RefreshSlow();
    UpdateButtons();
}

TFormMain::~TFormMain()
{
    TimerDisplay->stop();
    // The protocol object's destructor stops and joins the worker before its port goes.
    ProtocolThread.reset();
    if (FormMain == this)
        FormMain = nullptr;
}

void TFormMain::UpdateButtons()
{
    TDRV_Protocol& p = *ProtocolThread;
    if (!p.Connected) {
        for (QPushButton* b : {static_cast<QPushButton*>(ButtonFWD), ButtonMID, ButtonREV,
                               static_cast<QPushButton*>(ButtonStop), static_cast<QPushButton*>(ButtonMANFWD),
                               static_cast<QPushButton*>(ButtonMANREV), ButtonSetPass, ButtonParameters})
            b->setEnabled(false);
        return;
    }
    const bool semiAuto = p.ParameterSet.Mode == 1;
    for (QPushButton* b : {static_cast<QPushButton*>(ButtonFWD), ButtonMID, ButtonREV,
                           static_cast<QPushButton*>(ButtonStop)})
        b->setEnabled(semiAuto);
    ButtonMANFWD->setEnabled(true);
    ButtonMANREV->setEnabled(true);
    ButtonSetPass->setText(p.Unlocked ? "Change Password" : "Enter Password");
    ButtonSetPass->setEnabled(true);
    ButtonParameters->setEnabled(true);
}

void TFormMain::RefreshLive()
{
    const TDRV_Protocol& p = *ProtocolThread;
    const int32_t supply = p.SupplyVoltage;
    ProgressBarSupply->setValue(ClampToBar(WholeUnits(supply), ProgressBarSupply->maximum()));
    TextSupply->setText(Text(FormatHundredths(supply)));
    const int32_t current = p.MotorCurrent;
    ProgressBarCurrent->setValue(ClampToBar(WholeUnits(current), ProgressBarCurrent->maximum()));
    TextCurrent->setText(Text(FormatHundredths(current)));
    const int32_t speed = p.MotorSpeed;
    ProgressBarSpeed->setValue(ClampToBar(speed, ProgressBarSpeed->maximum()));
    TextSpeed->setText(Text(FormatInteger(speed)));
    const int32_t power = p.ActualPower;
    ProgressBarPower->setValue(ClampToBar(power, ProgressBarPower->maximum()));
    TextPower->setText(Text(FormatInteger(power)));
    TextPosition->setText(Text(FormatInteger(p.Position)));
    TextCommandsMID->setText(p.ParameterSet.MiddleBehaviour == 0 ? "STOP" : "MID");
    const uint32_t bits = p.StatusBits;
    CircleCommandsFWD->SetLit(bits & TDRV_Protocol::CommandFwdLamp);
    CircleCommandsMID->SetLit(bits & TDRV_Protocol::CommandMidLamp);
    CircleCommandsREV->SetLit(bits & TDRV_Protocol::CommandRevLamp);
    CircleLimitFWD->SetLit(bits & TDRV_Protocol::LimitFwdLamp);
    CircleLimitMID->SetLit(bits & TDRV_Protocol::LimitMidLamp);
    CircleLimitREV->SetLit(bits & TDRV_Protocol::LimitRevLamp);
}

void TFormMain::RefreshSlow()
{
    const TDRV_Protocol& p = *ProtocolThread;
    LabelMode->setText(p.ParameterSet.Mode == 0 ? "Manual" : "SemiAuto");
    TextProduct->setText(Text(p.ProductName.Get()));
    TextVersion->setText(Text(p.FirmwareVersion.Get()));
    TextPowerOnC->setText(Text(FormatInteger(p.PowerOnCount)));
    TextPowerOnT->setText(Text(FormatInteger(p.PowerOnTime / 60)));
    TextMotorOnC->setText(Text(FormatInteger(p.MotorOnCount)));
    TextMotorOnT->setText(Text(FormatInteger(p.MotorOnTime / 60)));
    TextRelay1->setText(Text(FormatInteger(p.RelayFwdStrokes)));
    TextRelay2->setText(Text(FormatInteger(p.RelayRevStrokes)));
    TextPowerFailC->setText(Text(FormatInteger(p.PowerFailCount)));
    TextCurrentFail->setText(Text(FormatInteger(p.CurrentFaultCount)));
    const TErrorLabelView view = ErrorLabelView(
        p.ErrorText.Get(), ShowErrors, LabelErr->palette().color(QPalette::WindowText).rgba());
    SetTextColour(LabelErr, QColor::fromRgba(view.Argb));
    LabelErr->setText(Text(view.Text));
}

void TFormMain::TimerDisplayTimer()
{
    ++DisplayTicks;
    if (!ProtocolThread)
        return;
    RefreshLive();
    if (DisplayTicks % 10 == 0)
        RefreshSlow();

    TDRV_Protocol& p = *ProtocolThread;
    if (ButtonMANFWD->isDown())
        p.CommandBits.fetch_or(TDRV_Protocol::JogFwdBit);
    else
        p.CommandBits.fetch_and(~TDRV_Protocol::JogFwdBit);
    if (ButtonMANREV->isDown())
        p.CommandBits.fetch_or(TDRV_Protocol::JogRevBit);
    else
        p.CommandBits.fetch_and(~TDRV_Protocol::JogRevBit);

    if (ButtonConnect->isChecked() && p.LinkLost) {
        Beep();
        p.Disconnect();
        if (FormParameters && FormParameters->isVisible())
            FormParameters->close();
        ReleaseConnectButton();
        UpdateButtons();
    }
}

void TFormMain::ReleaseConnectButton()
{
    ButtonConnect->setText("Connect");
    AniIndicatorConnect->SetAnimating(false);
    ButtonConnect->setChecked(false);
}

void TFormMain::ComboBoxSerialMouseDown()
{
    TDRV_Protocol& p = *ProtocolThread;
    if (p.Connected)
        p.Disconnect();
    if (ButtonConnect->isChecked()) {
        ReleaseConnectButton();
        UpdateButtons();
    }
    ComboBoxSerial->setCurrentIndex(-1);
    std::vector<std::string> names;
    p.ListPorts(names);
    // Filling an empty list would select its first name; the list starts without a selection.
    const QSignalBlocker quiet(ComboBoxSerial);
    ComboBoxSerial->clear();
    for (const std::string& name : names)
        ComboBoxSerial->addItem(Text(name));
    ComboBoxSerial->setCurrentIndex(-1);
}

void TFormMain::ComboBoxSerialChange()
{
    ButtonConnect->setEnabled(ComboBoxSerial->currentIndex() >= 0);
}

void TFormMain::ButtonConnectClick()
{
    TDRV_Protocol& p = *ProtocolThread;
    if (!ButtonConnect->isChecked()) {
        ButtonConnect->setText("Connect");
        p.Disconnect();
    } else if (ComboBoxSerial->currentIndex() < 0) {
        ButtonConnect->setChecked(false);
        Beep();
    } else if (p.Connect(ComboBoxSerial->currentText().toStdString())) {
        ButtonConnect->setText("Disconnect");
    } else {
        ButtonConnect->setChecked(false);
        Beep();
    }
    AniIndicatorConnect->SetAnimating(ButtonConnect->isChecked());
    UpdateButtons();
}

void TFormMain::ButtonSetPassClick()
{
    if (!FormPassword)
        return;
    FormPassword->ChangeMode = ButtonSetPass->text().contains("Change");
    FormPassword->exec();
}

void TFormMain::ButtonParametersClick()
{
    if (ProtocolThread->ParamLock != 0) {
        Beep();
        return;
    }
    if (FormParameters)
        FormParameters->exec();
    UpdateButtons();
}

void TFormMain::ButtonStopClick()
{
    ProtocolThread->CommandBits.fetch_or(TDRV_Protocol::StopBit);
}

void TFormMain::ButtonREVClick()
{
    ProtocolThread->CommandBits.fetch_or(TDRV_Protocol::MoveRevBit);
}

void TFormMain::ButtonMIDClick()
{
    ProtocolThread->CommandBits.fetch_or(TDRV_Protocol::MoveMidBit);
}

void TFormMain::ButtonFWDClick()
{
    ProtocolThread->CommandBits.fetch_or(TDRV_Protocol::MoveFwdBit);
}

void TFormMain::LabelErrDblClick()
{
    ShowErrors = !ShowErrors;
}

void TFormMain::ImageLogoMouseDown()
{
    if (FloatAnimationLogo->state() != QAbstractAnimation::Running)
        FloatAnimationLogo->start();
}

void TFormMain::ImageLogoMouseUp()
{
    if (FloatAnimationLogo->state() == QAbstractAnimation::Running) {
        FloatAnimationLogo->stop();
        ImageLogo->SetRotationAngle(360);
    }
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    if (ProtocolThread && ProtocolThread->Connected)
        ProtocolThread->Disconnect();
    event->accept();
}
