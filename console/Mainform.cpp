#include "console/Mainform.h"

#include "console/ActivityIndicator.h"
#include "console/Beep.h"
#include "console/ClickLabel.h"
#include "console/DisplayFormat.h"
#include "console/Lamp.h"
#include "console/LogoImage.h"
#include "console/PictureButton.h"
#include "console/PortComboBox.h"
#include "console/ScaledLayout.h"
#include "parameters/Parameters.h"
#include "password/Password.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

TFormMain* FormMain = nullptr;

namespace {
constexpr qreal NormalFont = 12;
constexpr qreal BigBold = 24;

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void MakeBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void SetTextColour(QWidget* widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}
}  // namespace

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

void TFormMain::BuildControls()
{
    ScaledLayoutMain = Named(new TScaledLayout(QSize(740, 500), this), "ScaledLayoutMain");
    ScaledLayoutMain->SetDefaultFontSize(NormalFont);
    ScaledLayoutMain->FillParent();
    TScaledLayout* L = ScaledLayoutMain;

    auto group = [&](const char* name, QRectF rect) {
        QWidget* widget = Named(new QWidget(L), name);
        L->Place(widget, rect);
        return widget;
    };
    auto label = [&](QWidget* parent, const char* name, const QString& text, QRectF rect,
                     qreal size = NormalFont, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        QLabel* widget = Named(new QLabel(text, parent), name);
        // Product, firmware and every other board text are shown as they are, never as markup.
        widget->setTextFormat(Qt::PlainText);
        widget->setAlignment(align);
        L->Place(widget, rect, size);
        return widget;
    };
    auto bigText = [&](QWidget* parent, const char* name, QRectF rect, Qt::Alignment align) {
        QLabel* widget = label(parent, name, "0", rect, BigBold, align | Qt::AlignVCenter);
        MakeBold(widget);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        return widget;
    };
    // A bar row: caption on the left, the bar on the right with its number centred on it.
    const QRectF caption(0, 0, 140, 34), bar(140, 0, 180, 34);
    auto barRow = [&](const char* layoutName, qreal top, const char* labelName, const char* text,
                      const char* barName, int maximum, const char* textName, QWidget*& layout,
                      QLabel*& labelOut, QProgressBar*& barOut, QLabel*& textOut) {
        layout = group(layoutName, QRectF(16, top, 320, 34));
        labelOut = label(layout, labelName, text, caption);
        barOut = Named(new QProgressBar(layout), barName);
        barOut->setRange(0, maximum);
        barOut->setValue(0);
        barOut->setTextVisible(false);
        L->Place(barOut, bar);
        textOut = bigText(layout, textName, bar, Qt::AlignHCenter);
    };
    barRow("LayoutSupply", 16, "LabelSupply", "Supply Voltage [V]", "ProgressBarSupply", 50, "TextSupply",
           LayoutSupply, LabelSupply, ProgressBarSupply, TextSupply);
    barRow("LayoutCurrent", 56, "LabelCurrent", "Motor Current [A]", "ProgressBarCurrent", 10, "TextCurrent",
           LayoutCurrent, LabelCurrent, ProgressBarCurrent, TextCurrent);
    barRow("LayoutSpeed", 96, "LabelSpeed", "Motor Speed [rpm]", "ProgressBarSpeed", 40000, "TextSpeed",
           LayoutSpeed, LabelSpeed, ProgressBarSpeed, TextSpeed);
    barRow("LayoutPower", 136, "LabelPower", "Actual Power [%]", "ProgressBarPower", 100, "TextPower",
           LayoutPower, LabelPower, ProgressBarPower, TextPower);

    LayoutPosition = group("LayoutPosition", QRectF(16, 176, 320, 34));
    LabelPosition = label(LayoutPosition, "LabelPosition", "Position", caption);
    TextPosition = bigText(LayoutPosition, "TextPosition", bar, Qt::AlignHCenter);

    LayoutInfo = group("LayoutInfo", QRectF(360, 16, 249, 49));
    TextProduct = label(LayoutInfo, "TextProduct", "", QRectF(0, 0, 249, 24), 15);
    TextVersion = label(LayoutInfo, "TextVersion", "", QRectF(0, 25, 249, 24), 15);
    SetTextColour(TextProduct, QColor(0x00, 0x00, 0x8B));
    SetTextColour(TextVersion, QColor(0x00, 0x00, 0x8B));

    LayoutMode = group("LayoutMode", QRectF(360, 72, 249, 44));
    LabelModeLab = label(LayoutMode, "LabelModeLab", "Motor Mode", QRectF(0, 0, 100, 44));
    LabelMode = label(LayoutMode, "LabelMode", "Manual", QRectF(100, 0, 149, 44), 20, Qt::AlignCenter);
    MakeBold(LabelMode);

    auto lamp = [&](QWidget* parent, const char* name, const char* text, qreal left) {
        TLamp* widget = Named(new TLamp(text, parent), name);
        L->Place(widget, QRectF(left, 0, 44, 44), 11);
        MakeBold(widget->Text());
        return widget;
    };
    LayoutLimit = group("LayoutLimit", QRectF(360, 120, 360, 44));
    LabelLimit = label(LayoutLimit, "LabelLimit", "Limit Switches", QRectF(0, 0, 110, 44));
    CircleLimitREV = lamp(LayoutLimit, "CircleLimitREV", "REV", 120);
    CircleLimitMID = lamp(LayoutLimit, "CircleLimitMID", "MID", 185);
    CircleLimitFWD = lamp(LayoutLimit, "CircleLimitFWD", "FWD", 250);

    LayoutCommands = group("LayoutCommands", QRectF(360, 168, 360, 44));
    LabelCommands = label(LayoutCommands, "LabelCommands", "Commands", QRectF(0, 0, 110, 44));
    CircleCommandsREV = lamp(LayoutCommands, "CircleCommandsREV", "REV", 120);
    CircleCommandsMID = lamp(LayoutCommands, "CircleCommandsMID", "MID", 185);
    CircleCommandsFWD = lamp(LayoutCommands, "CircleCommandsFWD", "FWD", 250);
    TextCommandsMID = Named(CircleCommandsMID->Text(), "TextCommandsMID");

    // Counter rows: caption, number, unit, number, unit.
    auto counterRow = [&](const char* layoutName, qreal top, const char* labelName, const char* text,
                          const char* firstName, const char* firstUnit, const char* secondName,
                          const char* secondUnit, QWidget*& layout, QLabel*& labelOut, QLabel*& first,
                          QLabel*& second) {
        layout = group(layoutName, QRectF(16, top, 705, 34));
        labelOut = label(layout, labelName, text, QRectF(0, 0, 220, 34));
        first = bigText(layout, firstName, QRectF(220, 0, 160, 34), Qt::AlignRight);
        label(layout, "", firstUnit, QRectF(388, 0, 70, 34));
        second = bigText(layout, secondName, QRectF(460, 0, 170, 34), Qt::AlignRight);
        label(layout, "", secondUnit, QRectF(638, 0, 67, 34));
    };
    counterRow("LayoutPowerOn", 224, "LabelPowerOn", "Power On", "TextPowerOnC", "counts", "TextPowerOnT", "min",
               LayoutPowerOn, LabelPowerOn, TextPowerOnC, TextPowerOnT);
    counterRow("LayoutMotorOn", 264, "LabelMotorOn", "Motor On", "TextMotorOnC", "counts", "TextMotorOnT", "min",
               LayoutMotorOn, LabelMotorOn, TextMotorOnC, TextMotorOnT);
    counterRow("LayoutRelay", 304, "LabelRelay", "Relay FWD/REV", "TextRelay1", "strokes", "TextRelay2",
               "strokes", LayoutRelay, LabelRelay, TextRelay1, TextRelay2);
    counterRow("LayoutFail", 344, "LabelFail", "Power Fail / Current Fault", "TextPowerFailC", "counts",
               "TextCurrentFail", "counts", LayoutFail, LabelFail, TextPowerFailC, TextCurrentFail);

    LayoutErr = group("LayoutErr", QRectF(16, 392, 433, 33));
    RectangleErr = Named(new QFrame(LayoutErr), "RectangleErr");
    RectangleErr->setAutoFillBackground(true);
    QPalette panel = RectangleErr->palette();
    panel.setColor(QPalette::Window, QColor(0x7F, 0xFF, 0xD4));
    RectangleErr->setPalette(panel);
    L->Place(RectangleErr, QRectF(0, 0, 433, 33));
    LabelErr = Named(new TClickLabel("Err", RectangleErr), "LabelErr");
    LabelErr->setTextFormat(Qt::PlainText);
    LabelErr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    L->Place(LabelErr, QRectF(6, 0, 421, 33), 16);
    MakeBold(LabelErr);
    SetTextColour(LabelErr, QColor::fromRgba(ErrorRed));
    connect(LabelErr, &TClickLabel::DoubleClicked, this, &TFormMain::LabelErrDblClick);

    ComboBoxSerial = Named(new TPortComboBox(L), "ComboBoxSerial");
    ComboBoxSerial->addItem(QString());
    ComboBoxSerial->setCurrentIndex(-1);
    L->Place(ComboBoxSerial, QRectF(16, 432, 105, 22));
    connect(ComboBoxSerial, &TPortComboBox::MouseDown, this, &TFormMain::ComboBoxSerialMouseDown);
    connect(ComboBoxSerial, &QComboBox::currentIndexChanged, this, &TFormMain::ComboBoxSerialChange);

    auto button = [&](QWidget* parent, const char* name, const char* text, QRectF rect) {
        QPushButton* widget = Named(new QPushButton(text, parent), name);
        widget->setFocusPolicy(Qt::TabFocus);
        L->Place(widget, rect);
        return widget;
    };
    ButtonConnect = button(L, "ButtonConnect", "Connect", QRectF(16, 466, 105, 22));
    ButtonConnect->setCheckable(true);
    ButtonConnect->setEnabled(false);
    connect(ButtonConnect, &QPushButton::clicked, this, &TFormMain::ButtonConnectClick);
    AniIndicatorConnect = Named(new TActivityIndicator(L), "AniIndicatorConnect");
    L->Place(AniIndicatorConnect, QRectF(128, 464, 26, 26));
    ButtonSetPass = button(L, "ButtonSetPass", "Enter Password", QRectF(160, 432, 130, 22));
    connect(ButtonSetPass, &QPushButton::clicked, this, &TFormMain::ButtonSetPassClick);
    ButtonParameters = button(L, "ButtonParameters", "Parameters", QRectF(160, 466, 130, 22));
    connect(ButtonParameters, &QPushButton::clicked, this, &TFormMain::ButtonParametersClick);

    LayoutButtonsSemi = group("LayoutButtonsSemi", QRectF(304, 448, 430, 40));
    ButtonStop = Named(new TPictureButton(TPicture::StopSign, LayoutButtonsSemi), "ButtonStop");
    ButtonStop->setToolTip("Stop");
    ButtonStop->setAccessibleName("Stop");
    L->Place(ButtonStop, QRectF(0, 0, 60, 40));
    ButtonREV = button(LayoutButtonsSemi, "ButtonREV", "Move REV", QRectF(70, 0, 110, 40));
    ButtonMID = button(LayoutButtonsSemi, "ButtonMID", "Move MID", QRectF(190, 0, 110, 40));
    ButtonFWD = button(LayoutButtonsSemi, "ButtonFWD", "Move FWD", QRectF(310, 0, 110, 40));
    for (QPushButton* move : {ButtonREV, ButtonMID, ButtonFWD})
        L->SetDesignFontSize(move, 14);
    connect(ButtonStop, &QPushButton::clicked, this, &TFormMain::ButtonStopClick);
    connect(ButtonREV, &QPushButton::clicked, this, &TFormMain::ButtonREVClick);
    connect(ButtonMID, &QPushButton::clicked, this, &TFormMain::ButtonMIDClick);
    connect(ButtonFWD, &QPushButton::clicked, this, &TFormMain::ButtonFWDClick);

    LayoutButtonsManual = group("LayoutButtonsManual", QRectF(608, 400, 121, 40));
    ButtonMANREV = Named(new TPictureButton(TPicture::ArrowLeft, LayoutButtonsManual), "ButtonMANREV");
    ButtonMANFWD = Named(new TPictureButton(TPicture::ArrowRight, LayoutButtonsManual), "ButtonMANFWD");
    ButtonMANREV->setAccessibleName("Jog reverse");
    ButtonMANFWD->setAccessibleName("Jog forward");
    L->Place(ButtonMANREV, QRectF(0, 0, 56, 40));
    L->Place(ButtonMANFWD, QRectF(65, 0, 56, 40));

    LayoutLogo = group("LayoutLogo", QRectF(616, 10, 105, 105));
    ImageLogo = Named(new TLogoImage(LayoutLogo), "ImageLogo");
    L->Place(ImageLogo, QRectF(0, 0, 105, 105));
    FloatAnimationLogo = Named(new QPropertyAnimation(ImageLogo, "RotationAngle", this), "FloatAnimationLogo");
    FloatAnimationLogo->setStartValue(0.0);
    FloatAnimationLogo->setEndValue(360.0);
    FloatAnimationLogo->setDuration(10000);
    FloatAnimationLogo->setLoopCount(-1);
    connect(ImageLogo, &TLogoImage::MouseDown, this, &TFormMain::ImageLogoMouseDown);
    connect(ImageLogo, &TLogoImage::MouseUp, this, &TFormMain::ImageLogoMouseUp);

    ButtonProva = button(L, "ButtonProva", "Prova", QRectF(472, 400, 80, 22));
    ButtonProva->hide();

    TimerDisplay = Named(new QTimer(this), "TimerDisplay");
    TimerDisplay->setInterval(100);
    connect(TimerDisplay, &QTimer::timeout, this, &TFormMain::TimerDisplayTimer);
    TimerDisplay->start();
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
