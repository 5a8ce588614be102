/*
 * Implements the console's main window, which owns the TDRV_Protocol object that talks to the
 * board. A display timer mirrors the object's values: live readings at every tick, and counters,
 * texts and the error label at every tenth tick. Buttons and keys act only by setting or clearing
 * bits in the object's atomic CommandBits, and the jog bits are recomputed from the held buttons
 * and keys at each tick and key change. Connecting and disconnecting run under a TBusyTime, and a
 * lost link seen at a tick disconnects, stops any recording and releases the Connect button.
 */
#include "console/Mainform.h"

#include "console/DisplayFormat.h"
#include "console/OpenErrorBox.h"
#include "console/PortComboBox.h"
#include "parameters/Parameters.h"
#include "password/Password.h"
#include "recording/StatusRecorder.h"
#include "serial/Commio.h"
#include "serial/PortDescription.h"
#include "trends/Trends.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/Beep.h"
#include "widgets/BusyTime.h"
#include "widgets/ClickLabel.h"
#include "widgets/Lamp.h"
#include "widgets/LogoImage.h"
#include "widgets/MessageLabel.h"
#include "widgets/PictureButton.h"
#include "widgets/ScaledLayout.h"
#include "widgets/ValueBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

// Cleared by the destructor only while it still points to the window being destroyed.
TFormMain* FormMain = nullptr;

namespace {
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}
}  // namespace

void TFormMain::SetTextColour(QWidget* widget, QColor colour)
{
    // The palette is copied, changed and set back, so the widget's other colours stay as they
    // were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

TFormMain::TFormMain(QWidget* parent, TSleepFunction sleep) : QWidget(parent)
{
    setObjectName("FormMain");
    BuildControls();
    setWindowTitle(QString::fromLatin1(ProgramName) + "  " + QString::fromLatin1(ProgramVersion));
    resize(ScaledLayoutMain->DesignSize());
    // Starts in the mode that shows only error texts; a double click on the error label toggles
    // it.
    ShowErrors = true;
    // Created before the first refresh calls, since both read the protocol object.
    ProtocolThread = std::make_unique<TDRV_Protocol>(std::move(sleep));
    BuildTrendActions();
    RefreshLive();
    RefreshSlow();
    UpdateButtons();
    // The stop and jog keys must reach this window whichever control has the focus,
    // before a button takes the arrows to move the focus.
    qApp->installEventFilter(this);
    TBusyTime::WatchInput();
}

TFormMain::~TFormMain()
{
    // Stopped first, so no tick reaches the protocol object while it is being torn down.
    TimerDisplay->stop();
    // The trend window reads the protocol object's stream, so it goes first.
    delete FormTrends;
    FormTrends = nullptr;
    // The protocol object's destructor stops and joins the worker before its port goes.
    ProtocolThread.reset();
    if (FormMain == this)
        FormMain = nullptr;
}

void TFormMain::UpdateButtons()
{
    TDRV_Protocol& p = *ProtocolThread;
    UpdateRecordAction();
    // Without a connection, every move, jog, password and parameter button is disabled.
    if (!p.Connected) {
        for (QPushButton* b : {static_cast<QPushButton*>(ButtonFWD), ButtonMID, ButtonREV,
                               static_cast<QPushButton*>(ButtonStop), static_cast<QPushButton*>(ButtonMANFWD),
                               static_cast<QPushButton*>(ButtonMANREV), ButtonSetPass, ButtonParameters})
            b->setEnabled(false);
        return;
    }
    // Mode 1 is the mode RefreshSlow names SemiAuto; only then are the move and stop buttons
    // enabled, while jogging is enabled in every mode.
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
    // Supply and current arrive in hundredths: 1234 puts 12 on the bar and shows "12,34". Speed
    // and power are used as they come.
    ProgressBarSupply->Show(ClampToBar(WholeUnits(supply), ProgressBarSupply->maximum()));
    TextSupply->setText(Text(FormatHundredths(supply)));
    const int32_t current = p.MotorCurrent;
    ProgressBarCurrent->Show(ClampToBar(WholeUnits(current), ProgressBarCurrent->maximum()));
    TextCurrent->setText(Text(FormatHundredths(current)));
    const int32_t speed = p.MotorSpeed;
    ProgressBarSpeed->Show(ClampToBar(speed, ProgressBarSpeed->maximum()));
    TextSpeed->setText(Text(FormatInteger(speed)));
    const int32_t power = p.ActualPower;
    ProgressBarPower->Show(ClampToBar(power, ProgressBarPower->maximum()));
    TextPower->setText(Text(FormatInteger(power)));
    TextPosition->setText(Text(FormatInteger(p.Position)));
    // A MiddleBehaviour of 0 labels the middle lamp STOP; any other value labels it MID.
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
    // Both times are shown divided by 60 with truncation, so 125 shows as 2.
    TextPowerOnT->setText(Text(FormatInteger(p.PowerOnTime / 60)));
    TextMotorOnC->setText(Text(FormatInteger(p.MotorOnCount)));
    TextMotorOnT->setText(Text(FormatInteger(p.MotorOnTime / 60)));
    TextRelay1->setText(Text(FormatInteger(p.RelayFwdStrokes)));
    TextRelay2->setText(Text(FormatInteger(p.RelayRevStrokes)));
    TextPowerFailC->setText(Text(FormatInteger(p.PowerFailCount)));
    TextCurrentFail->setText(Text(FormatInteger(p.CurrentFaultCount)));
    // The current colour is passed in, so the normal mode can keep it for a text that is not an
    // error.
    const TErrorLabelView view = ErrorLabelView(
        p.ErrorText.Get(), ShowErrors, LabelErr->palette().color(QPalette::WindowText).rgba());
    SetTextColour(LabelErr, QColor::fromRgba(view.Argb));
    LabelErr->setText(Text(view.Text));
}

void TFormMain::TimerDisplayTimer()
{
    // The tick is counted even without a protocol object, so the every-tenth-tick schedule stays
    // regular.
    ++DisplayTicks;
    if (!ProtocolThread)
        return;
    RefreshLive();
    if (DisplayTicks % 10 == 0)
        RefreshSlow();
    TakeRecordedRows();

    TDRV_Protocol& p = *ProtocolThread;
    ApplyJogBits();
    // The lock state shows at every tick, not only when the buttons are updated.
    if (p.Connected)
        ButtonSetPass->setText(p.Unlocked ? "Change Password" : "Enter Password");

    // A lost link is handled only while the button still shows a connection, so it is handled
    // once.
    if (ButtonConnect->isChecked() && p.LinkLost) {
        Beep();
        const bool recorded = Recording();
        const bool rowsKept = StopRecording(QString());
        {
            const TBusyTime busy;
            p.Disconnect();
        }
        // A parameters dialog still open on the lost board is closed through its own lost-link
        // path.
        if (FormParameters && FormParameters->isVisible())
            FormParameters->CloseForLostLink();
        ReleaseConnectButton();
        UpdateButtons();
        // Kept until the next connect, so that the cleared values are not read as the
        // board's own.
        if (rowsKept)
            LabelMessage->Keep("Link to " + ComboBoxSerial->currentText() + " lost"
                               + (recorded ? ", recording stopped" : ""));
    }
}

void TFormMain::ReleaseConnectButton()
{
    ButtonConnect->setText("Connect");
    AniIndicatorConnect->SetAnimating(false);
    ButtonConnect->setChecked(false);
}

void TFormMain::ApplyJogBits()
{
    TDRV_Protocol& p = *ProtocolThread;
    // A held mouse button no longer jogs after Escape (JogMouseStopped), and a jog key counts only
    // while its button is enabled.
    const bool fwd = (ButtonMANFWD->isDown() && !JogMouseStopped) || (JogKeyFwd && ButtonMANFWD->isEnabled());
    const bool rev = (ButtonMANREV->isDown() && !JogMouseStopped) || (JogKeyRev && ButtonMANREV->isEnabled());
    // fetch_or and fetch_and change only the jog bits, leaving any other command bits set in
    // CommandBits untouched.
    if (fwd)
        p.CommandBits.fetch_or(TDRV_Protocol::JogFwdBit);
    else
        p.CommandBits.fetch_and(~TDRV_Protocol::JogFwdBit);
    if (rev)
        p.CommandBits.fetch_or(TDRV_Protocol::JogRevBit);
    else
        p.CommandBits.fetch_and(~TDRV_Protocol::JogRevBit);
}

void TFormMain::ReleaseJogKeys()
{
    JogKeyFwd = false;
    JogKeyRev = false;
    if (ProtocolThread)
        ApplyJogBits();
}

void TFormMain::EscapeStop()
{
    JogKeyFwd = false;
    JogKeyRev = false;
    // A jog button held down at the moment of Escape stops jogging, even though it is still
    // pressed.
    JogMouseStopped = ButtonMANFWD->isDown() || ButtonMANREV->isDown();
    TDRV_Protocol& p = *ProtocolThread;
    ApplyJogBits();
    // A stop request is always safe, so it goes out also in modes without a STOP button.
    if (p.Connected)
        p.CommandBits.fetch_or(TDRV_Protocol::StopBit);
}

bool TFormMain::OperatorKey(QKeyEvent* key)
{
    const bool press = key->type() == QEvent::KeyPress;
    // Escape is consumed on both press and release, but acts only on the press.
    if (key->key() == Qt::Key_Escape) {
        if (press)
            EscapeStop();
        return true;
    }
    // Arrows with Ctrl, Alt or Meta pass on to the widgets as usual.
    if ((key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // A held key repeats as presses and releases; only the first press and the last
    // release count, so the bit does not flicker.
    if (!key->isAutoRepeat()) {
        (key->key() == Qt::Key_Right ? JogKeyFwd : JogKeyRev) = press;
        if (ProtocolThread)
            ApplyJogBits();
    }
    return true;
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the whole application, so it takes key events only for widgets whose
    // top-level window is this one.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this)
        return OperatorKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

void TFormMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Losing activation clears the jog keys, since their release would go to another window.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        ReleaseJogKeys();
}

void TFormMain::ShowMessage(const QString& text)
{
    LabelMessage->Show(text);
}

void TFormMain::CloseBySignal()
{
    // Each dialog's own loop ends when this returns to it; none may ask a question now.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == FormParameters)
            FormParameters->CloseForLostLink();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    close();
}

void TFormMain::ComboBoxSerialMouseDown()
{
    TDRV_Protocol& p = *ProtocolThread;
    // Opening the list first disconnects and stops any recording, so a port is never changed under
    // a live link.
    if (p.Connected) {
        StopRecording("disconnected from " + ComboBoxSerial->currentText());
        const TBusyTime busy;
        p.Disconnect();
    }
    if (ButtonConnect->isChecked()) {
        ReleaseConnectButton();
        UpdateButtons();
    }
    ComboBoxSerial->setCurrentIndex(-1);
    FillPortList();
}

void TFormMain::FillPortList()
{
    std::vector<std::string> names;
    ProtocolThread->ListPorts(names);
    std::vector<TPortListEntry> entries;
    for (const std::string& name : names)
        entries.push_back({Text(name), Text(DescriptionText(DescribePort(name)))});
    QString reason;
    // The ports are probed only when the list is empty, to give the combo box a reason.
    if (names.empty()) {
        std::vector<TPortProbe> probes;
        for (int number = 1; number <= 16; ++number)
            probes.push_back(TryPort(number));
        reason = Text(NoPortText(probes));
    }
    ComboBoxSerial->SetPorts(entries, reason);
}

void TFormMain::ComboBoxSerialChange()
{
    ButtonConnect->setEnabled(ComboBoxSerial->currentIndex() >= 0);
    ComboBoxSerial->setToolTip(ComboBoxSerial->currentData(Qt::ToolTipRole).toString());
}

void TFormMain::ButtonConnectClick()
{
    TDRV_Protocol& p = *ProtocolThread;
    const QString port = ComboBoxSerial->currentText();
    // The click has already toggled the button, so unchecked means the user asked to disconnect.
    if (!ButtonConnect->isChecked()) {
        ButtonConnect->setText("Connect");
        StopRecording("disconnected from " + port);
        const TBusyTime busy;
        p.Disconnect();
    } else if (ComboBoxSerial->currentIndex() < 0) {
        ButtonConnect->setChecked(false);
        Beep();
        LabelMessage->Show("Choose a port first");
    } else {
        LabelMessage->Clear();
        // The count is compared after Connect to tell a port that failed to open from a port where
        // no board answered.
        const int openErrors = OpenErrorCount();
        bool connected;
        {
            const TBusyTime busy;
            connected = p.Connect(port.toStdString());
        }
        if (connected) {
            ButtonConnect->setText("Disconnect");
        } else {
            ButtonConnect->setChecked(false);
            Beep();
            LabelMessage->Show(OpenErrorCount() != openErrors ? port + " could not be opened"
                                                              : "No board answered on " + port);
        }
    }
    AniIndicatorConnect->SetAnimating(ButtonConnect->isChecked());
    UpdateButtons();
}

void TFormMain::ButtonSetPassClick()
{
    if (!FormPassword)
        return;
    // The dialog's mode follows the button's text, which reflects the lock state set at each tick.
    FormPassword->ChangeMode = ButtonSetPass->text().contains("Change");
    FormPassword->exec();
}

void TFormMain::ButtonParametersClick()
{
    // A nonzero ParamLock refuses the dialog before it opens.
    if (ProtocolThread->ParamLock != 0) {
        Beep();
        LabelMessage->Show("The board locks its parameters");
        return;
    }
    if (FormParameters)
        FormParameters->exec();
    // The dialog may have changed Mode, which decides which buttons UpdateButtons enables.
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
    // Pressing starts the animation only when it is not already running.
    if (FloatAnimationLogo->state() != QAbstractAnimation::Running)
        FloatAnimationLogo->start();
}

void TFormMain::ImageLogoMouseUp()
{
    if (FloatAnimationLogo->state() == QAbstractAnimation::Running) {
        FloatAnimationLogo->stop();
        // On release a running animation stops and the logo is set back to an angle of 360.
        ImageLogo->SetRotationAngle(360);
    }
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // The recording's last rows reach the disk before the program goes.
    StopRecording(QString());
    // The pointer is checked first, since closing can come at any point while the window exists.
    if (ProtocolThread && ProtocolThread->Connected) {
        const TBusyTime busy;
        ProtocolThread->Disconnect();
    }
    event->accept();
}
