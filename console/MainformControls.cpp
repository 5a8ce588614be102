// The main window's controls at their design coordinates, built group by group.

#include "console/DisplayFormat.h"
#include "console/Mainform.h"
#include "console/PortComboBox.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/ClickLabel.h"
#include "widgets/Lamp.h"
#include "widgets/LogoImage.h"
#include "widgets/MessageLabel.h"
#include "widgets/PictureButton.h"
#include "widgets/ScaledLayout.h"
#include "widgets/ValueBar.h"

#include <QFrame>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds every control of the main window on one scaled layout made with a 740 by 500 design size,
// and every rect in this file is in those design coordinates. BuildControls makes the display
// timer, then the layout, calls the group builders in turn and starts the timer once all controls
// exist. The measurement bars and the counters come from tables whose entries hold pointers to
// TFormMain members, so one loop fills four fields per row. Small helpers give each widget its
// member name as object name, place it and set its design font size.
constexpr QSize DesignSize(740, 500);
constexpr qreal NormalFont = 12;
constexpr qreal BigBold = 24;

// Sets the object name and returns the same pointer with its exact type, so making, naming and
// storing a widget fit in one expression.
template <typename T>
T* Named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// Copies the widget's current font and only switches bold on, so the size and family it already
// has stay.
void MakeBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// A group: a plain widget placed on the layout, whose children use its coordinates.
QWidget* Group(TScaledLayout* layout, const QString& name, QRectF rect)
{
    // Parented to the layout itself, so the group sits in the window's design area and its rect is
    // measured from the window's corner.
    QWidget* widget = Named(new QWidget(layout), name);
    layout->Place(widget, rect);
    return widget;
}

// Size defaults to 12 and alignment to left and vertically centred; an empty name leaves the label
// unnamed, as the counter rows' unit labels are.
QLabel* Label(TScaledLayout* layout, QWidget* parent, const QString& name, const QString& text, QRectF rect,
              qreal size = NormalFont, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel* widget = Named(new QLabel(text, parent), name);
    // Product, firmware and every other board text are shown as they are, never as markup.
    widget->setTextFormat(Qt::PlainText);
    widget->setAlignment(align);
    layout->Place(widget, rect, size);
    return widget;
}

// A big bold number that lets clicks through to what lies under it.
QLabel* BigText(TScaledLayout* layout, QWidget* parent, const QString& name, QRectF rect, Qt::Alignment align)
{
    // Starts as "0" at 24 points in bold; the caller gives only the horizontal alignment and
    // vertical centring is added here.
    QLabel* widget = Label(layout, parent, name, "0", rect, BigBold, align | Qt::AlignVCenter);
    MakeBold(widget);
    // In a bar row, the widget under the number is the value bar placed at the same BarRect.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

QPushButton* Button(TScaledLayout* layout, QWidget* parent, const char* name, const char* text, QRectF rect)
{
    QPushButton* widget = Named(new QPushButton(text, parent), name);
    // Tab focus only: a mouse click does not move the focus onto the button.
    widget->setFocusPolicy(Qt::TabFocus);
    layout->Place(widget, rect);
    return widget;
}

TLamp* Lamp(TScaledLayout* layout, QWidget* parent, const char* name, const char* text, qreal left)
{
    TLamp* widget = Named(new TLamp(text, parent), name);
    // Each lamp is a 44 by 44 square at the top of its group. The callers put three of them 65
    // units apart, at 120, 185 and 250.
    layout->Place(widget, QRectF(left, 0, 44, 44));
    // The text is placed itself: its bold font would otherwise keep the design size.
    MakeBold(widget->Text());
    // Covers the whole lamp, measured from the lamp's own corner, with an 11-point design font.
    layout->Place(widget->Text(), QRectF(0, 0, 44, 44), 11);
    return widget;
}

// A bar row: caption on the left, the bar on the right with its number centred on it. Its
// controls are named Layout<Name>, Label<Name>, ProgressBar<Name> and Text<Name>.
struct TBarRow {
    const char* Name;
    qreal Top;
    const char* Caption;
    // Upper end of the bar's range; each bar starts at 0 with value 0.
    int Maximum;
    // Member pointers to the fields that receive the row's four widgets, written through this->*
    // in the loop.
    QWidget* TFormMain::*Layout;
    QLabel* TFormMain::*Label;
    TValueBar* TFormMain::*Bar;
    QLabel* TFormMain::*Text;
};

// Four rows 40 units apart, from 16 down to 136, with ranges 50 V, 10 A, 40000 rpm and 100 %.
// Position follows at 176 with the same spacing but has no bar, so it is built apart.
const TBarRow BarRows[] = {
    {"Supply", 16, "Supply Voltage [V]", 50, &TFormMain::LayoutSupply, &TFormMain::LabelSupply,
     &TFormMain::ProgressBarSupply, &TFormMain::TextSupply},
    {"Current", 56, "Motor Current [A]", 10, &TFormMain::LayoutCurrent, &TFormMain::LabelCurrent,
     &TFormMain::ProgressBarCurrent, &TFormMain::TextCurrent},
    {"Speed", 96, "Motor Speed [rpm]", 40000, &TFormMain::LayoutSpeed, &TFormMain::LabelSpeed,
     &TFormMain::ProgressBarSpeed, &TFormMain::TextSpeed},
    {"Power", 136, "Actual Power [%]", 100, &TFormMain::LayoutPower, &TFormMain::LabelPower,
     &TFormMain::ProgressBarPower, &TFormMain::TextPower},
};
// Splits each 320-wide, 34-high row: the caption takes 0 to 140 and the bar 140 to 320. The big
// number reuses BarRect, so it lies centred over the bar.
constexpr QRectF BarCaption(0, 0, 140, 34), BarRect(140, 0, 180, 34);

// A counter row: caption, number, unit, number, unit.
struct TCounterRow {
    // Carries whole object names instead of one suffix, because the names of a row share no single
    // pattern (TextPowerOnC, TextRelay1, TextCurrentFail).
    const char* LayoutName;
    qreal Top;
    const char* LabelName;
    const char* Caption;
    const char* FirstName;
    const char* FirstUnit;
    const char* SecondName;
    const char* SecondUnit;
    QWidget* TFormMain::*Layout;
    QLabel* TFormMain::*Label;
    QLabel* TFormMain::*First;
    QLabel* TFormMain::*Second;
};

// Four rows 40 units apart, from 224 to 344. Only the caption and the two numbers are stored; the
// unit labels are neither named nor kept.
const TCounterRow CounterRows[] = {
    {"LayoutPowerOn", 224, "LabelPowerOn", "Power On", "TextPowerOnC", "counts", "TextPowerOnT", "min",
     &TFormMain::LayoutPowerOn, &TFormMain::LabelPowerOn, &TFormMain::TextPowerOnC, &TFormMain::TextPowerOnT},
    {"LayoutMotorOn", 264, "LabelMotorOn", "Motor On", "TextMotorOnC", "counts", "TextMotorOnT", "min",
     &TFormMain::LayoutMotorOn, &TFormMain::LabelMotorOn, &TFormMain::TextMotorOnC, &TFormMain::TextMotorOnT},
    {"LayoutRelay", 304, "LabelRelay", "Relay FWD/REV", "TextRelay1", "strokes", "TextRelay2", "strokes",
     &TFormMain::LayoutRelay, &TFormMain::LabelRelay, &TFormMain::TextRelay1, &TFormMain::TextRelay2},
    {"LayoutFail", 344, "LabelFail", "Power Fail / Current Fault", "TextPowerFailC", "counts", "TextCurrentFail",
     "counts", &TFormMain::LayoutFail, &TFormMain::LabelFail, &TFormMain::TextPowerFailC,
     &TFormMain::TextCurrentFail},
};

}  // namespace

// The timer must exist before BuildConnectionControls, because the activity indicator is given a
// reference to it.
void TFormMain::BuildControls()
{
    // Made first: the activity indicator steps on its ticks.
    TimerDisplay = Named(new QTimer(this), "TimerDisplay");
    // 100 ms gives ten display ticks a second, so the slow refresh on every tenth tick comes about
    // once a second.
    TimerDisplay->setInterval(100);
    connect(TimerDisplay, &QTimer::timeout, this, &TFormMain::TimerDisplayTimer);

    ScaledLayoutMain = Named(new TScaledLayout(DesignSize, this), "ScaledLayoutMain");
    ScaledLayoutMain->SetDefaultFontSize(NormalFont);
    ScaledLayoutMain->FillParent();
    BuildMeasurements();
    BuildStateDisplay();
    BuildCounters();
    BuildErrorLabel();
    BuildConnectionControls();
    BuildMotionButtons();
    BuildLogo();

    ButtonProva = Button(ScaledLayoutMain, ScaledLayoutMain, "ButtonProva", "Prova", QRectF(472, 400, 80, 22));
    ButtonProva->hide();

    // The free corner between the error panel and the jog buttons: a message there covers
    // no control.
    LabelMessage = Named(new TMessageLabel(ScaledLayoutMain), "LabelMessage");
    // Spans x 456 to 602 and y 386 to 444: clear of the error panel, which ends at x 449, of the
    // jog group, which starts at x 608, and of the move buttons, which start at y 448. It stays
    // hidden until a message is shown.
    ScaledLayoutMain->Place(LabelMessage, QRectF(456, 386, 146, 58), 11);
    LabelMessage->hide();

    TimerDisplay->start();
}

void TFormMain::BuildMeasurements()
{
    TScaledLayout* L = ScaledLayoutMain;
    for (const TBarRow& row : BarRows) {
        const QString name = QString::fromLatin1(row.Name);
        // One chained assignment stores the group both in the member and in the local used as
        // parent below.
        QWidget* layout = this->*row.Layout = Group(L, "Layout" + name, QRectF(16, row.Top, 320, 34));
        this->*row.Label = Label(L, layout, "Label" + name, row.Caption, BarCaption);
        TValueBar* bar = this->*row.Bar = Named(new TValueBar(layout), "ProgressBar" + name);
        // For example, the Speed bar runs from 0 to 40000.
        bar->setRange(0, row.Maximum);
        bar->setValue(0);
        // The bar draws no text of its own; the big number made next shows the value.
        bar->setTextVisible(false);
        L->Place(bar, BarRect);
        // Made after the bar as a sibling with the same rect, so it is stacked above the bar.
        this->*row.Text = BigText(L, layout, "Text" + name, BarRect, Qt::AlignHCenter);
    }

    LayoutPosition = Group(L, "LayoutPosition", QRectF(16, 176, 320, 34));
    LabelPosition = Label(L, LayoutPosition, "LabelPosition", "Position", BarCaption);
    TextPosition = BigText(L, LayoutPosition, "TextPosition", BarRect, Qt::AlignHCenter);
}

void TFormMain::BuildStateDisplay()
{
    TScaledLayout* L = ScaledLayoutMain;
    // Two 15-point dark blue lines, the product at y 0 and the version at y 25, which stay empty
    // until the board's texts are put in.
    LayoutInfo = Group(L, "LayoutInfo", QRectF(360, 16, 249, 49));
    TextProduct = Label(L, LayoutInfo, "TextProduct", "", QRectF(0, 0, 249, 24), 15);
    TextVersion = Label(L, LayoutInfo, "TextVersion", "", QRectF(0, 25, 249, 24), 15);
    SetTextColour(TextProduct, QColor(0x00, 0x00, 0x8B));
    SetTextColour(TextVersion, QColor(0x00, 0x00, 0x8B));

    LayoutMode = Group(L, "LayoutMode", QRectF(360, 72, 249, 44));
    LabelModeLab = Label(L, LayoutMode, "LabelModeLab", "Motor Mode", QRectF(0, 0, 100, 44));
    // Starts as "Manual", in 20-point bold and centred in the 149-wide right part of the group.
    LabelMode = Label(L, LayoutMode, "LabelMode", "Manual", QRectF(100, 0, 149, 44), 20, Qt::AlignCenter);
    MakeBold(LabelMode);

    // Caption takes the first 110 units; the three lamps end at 294 of the 360-wide group.
    LayoutLimit = Group(L, "LayoutLimit", QRectF(360, 120, 360, 44));
    LabelLimit = Label(L, LayoutLimit, "LabelLimit", "Limit Switches", QRectF(0, 0, 110, 44));
    CircleLimitREV = Lamp(L, LayoutLimit, "CircleLimitREV", "REV", 120);
    CircleLimitMID = Lamp(L, LayoutLimit, "CircleLimitMID", "MID", 185);
    CircleLimitFWD = Lamp(L, LayoutLimit, "CircleLimitFWD", "FWD", 250);

    LayoutCommands = Group(L, "LayoutCommands", QRectF(360, 168, 360, 44));
    LabelCommands = Label(L, LayoutCommands, "LabelCommands", "Commands", QRectF(0, 0, 110, 44));
    CircleCommandsREV = Lamp(L, LayoutCommands, "CircleCommandsREV", "REV", 120);
    CircleCommandsMID = Lamp(L, LayoutCommands, "CircleCommandsMID", "MID", 185);
    CircleCommandsFWD = Lamp(L, LayoutCommands, "CircleCommandsFWD", "FWD", 250);
    // Only the MID command lamp's text widget gets a name and a member, so it can be reached
    // directly; the other lamps' texts stay unnamed.
    TextCommandsMID = Named(CircleCommandsMID->Text(), "TextCommandsMID");
}

void TFormMain::BuildCounters()
{
    TScaledLayout* L = ScaledLayoutMain;
    for (const TCounterRow& row : CounterRows) {
        // Row layout: caption 0 to 220, first number right-aligned 220 to 380, unit 388 to 458,
        // second number right-aligned 460 to 630, unit 638 to 705.
        QWidget* layout = this->*row.Layout = Group(L, row.LayoutName, QRectF(16, row.Top, 705, 34));
        this->*row.Label = Label(L, layout, row.LabelName, row.Caption, QRectF(0, 0, 220, 34));
        this->*row.First = BigText(L, layout, row.FirstName, QRectF(220, 0, 160, 34), Qt::AlignRight);
        Label(L, layout, "", row.FirstUnit, QRectF(388, 0, 70, 34));
        this->*row.Second = BigText(L, layout, row.SecondName, QRectF(460, 0, 170, 34), Qt::AlignRight);
        Label(L, layout, "", row.SecondUnit, QRectF(638, 0, 67, 34));
    }
}

void TFormMain::BuildErrorLabel()
{
    TScaledLayout* L = ScaledLayoutMain;
    LayoutErr = Group(L, "LayoutErr", QRectF(16, 392, 433, 33));
    RectangleErr = Named(new QFrame(LayoutErr), "RectangleErr");
    // Without autoFillBackground the frame would not paint the Window colour set below, and the
    // panel would show no colour of its own.
    RectangleErr->setAutoFillBackground(true);
    QPalette panel = RectangleErr->palette();
    panel.setColor(QPalette::Window, QColor(0x7F, 0xFF, 0xD4));
    RectangleErr->setPalette(panel);
    L->Place(RectangleErr, QRectF(0, 0, 433, 33));
    // A TClickLabel rather than the Label helper, so plain text and alignment are set here by
    // hand. It is inset 6 units from the panel's left edge, in 16-point bold red.
    LabelErr = Named(new TClickLabel("Err", RectangleErr), "LabelErr");
    LabelErr->setTextFormat(Qt::PlainText);
    LabelErr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    L->Place(LabelErr, QRectF(6, 0, 421, 33), 16);
    MakeBold(LabelErr);
    SetTextColour(LabelErr, QColor::fromRgba(ErrorRed));
    connect(LabelErr, &TClickLabel::DoubleClicked, this, &TFormMain::LabelErrDblClick);
}

void TFormMain::BuildConnectionControls()
{
    TScaledLayout* L = ScaledLayoutMain;
    ComboBoxSerial = Named(new TPortComboBox(L), "ComboBoxSerial");
    // One empty item and no current index: nothing is selected at the start, and Connect is made
    // disabled below.
    ComboBoxSerial->addItem(QString());
    ComboBoxSerial->setCurrentIndex(-1);
    L->Place(ComboBoxSerial, QRectF(16, 432, 105, 22));
    // The mouse press and the keyboard opening of the list both run ComboBoxSerialMouseDown, so
    // either way of opening the list gets the same handling.
    connect(ComboBoxSerial, &TPortComboBox::MouseDown, this, &TFormMain::ComboBoxSerialMouseDown);
    connect(ComboBoxSerial, &TPortComboBox::KeyboardOpen, this, &TFormMain::ComboBoxSerialMouseDown);
    // Connected after setCurrentIndex(-1), so setting up the list calls no handler.
    connect(ComboBoxSerial, &QComboBox::currentIndexChanged, this, &TFormMain::ComboBoxSerialChange);

    ButtonConnect = Button(L, L, "ButtonConnect", "Connect", QRectF(16, 466, 105, 22));
    // Checkable: its checked state is read as the operator's connect choice, and
    // ActionRecordTriggered tests it.
    ButtonConnect->setCheckable(true);
    ButtonConnect->setEnabled(false);
    connect(ButtonConnect, &QPushButton::clicked, this, &TFormMain::ButtonConnectClick);
    AniIndicatorConnect = Named(new TActivityIndicator(*TimerDisplay, L), "AniIndicatorConnect");
    L->Place(AniIndicatorConnect, QRectF(128, 464, 26, 26));
    ButtonSetPass = Button(L, L, "ButtonSetPass", "Enter Password", QRectF(160, 432, 130, 22));
    connect(ButtonSetPass, &QPushButton::clicked, this, &TFormMain::ButtonSetPassClick);
    ButtonParameters = Button(L, L, "ButtonParameters", "Parameters", QRectF(160, 466, 130, 22));
    connect(ButtonParameters, &QPushButton::clicked, this, &TFormMain::ButtonParametersClick);
}

void TFormMain::BuildMotionButtons()
{
    TScaledLayout* L = ScaledLayoutMain;
    // Stop is 60 wide at 0. The three move buttons, each 110 wide, follow at 70, 190 and 310 with
    // 10 units between them.
    LayoutButtonsSemi = Group(L, "LayoutButtonsSemi", QRectF(304, 448, 430, 40));
    ButtonStop = Named(new TPictureButton(TPicture::StopSign, LayoutButtonsSemi), "ButtonStop");
    ButtonStop->setToolTip("Stop");
    ButtonStop->setAccessibleName("Stop");
    L->Place(ButtonStop, QRectF(0, 0, 60, 40));
    ButtonREV = Button(L, LayoutButtonsSemi, "ButtonREV", "Move REV", QRectF(70, 0, 110, 40));
    ButtonMID = Button(L, LayoutButtonsSemi, "ButtonMID", "Move MID", QRectF(190, 0, 110, 40));
    ButtonFWD = Button(L, LayoutButtonsSemi, "ButtonFWD", "Move FWD", QRectF(310, 0, 110, 40));
    // The three move captions use a 14-point design font instead of the default 12.
    for (QPushButton* move : {ButtonREV, ButtonMID, ButtonFWD})
        L->SetDesignFontSize(move, 14);
    connect(ButtonStop, &QPushButton::clicked, this, &TFormMain::ButtonStopClick);
    connect(ButtonREV, &QPushButton::clicked, this, &TFormMain::ButtonREVClick);
    connect(ButtonMID, &QPushButton::clicked, this, &TFormMain::ButtonMIDClick);
    connect(ButtonFWD, &QPushButton::clicked, this, &TFormMain::ButtonFWDClick);

    // Two 56-wide arrows, at 0 and at 65 within the group.
    LayoutButtonsManual = Group(L, "LayoutButtonsManual", QRectF(608, 400, 121, 40));
    ButtonMANREV = Named(new TPictureButton(TPicture::ArrowLeft, LayoutButtonsManual), "ButtonMANREV");
    ButtonMANFWD = Named(new TPictureButton(TPicture::ArrowRight, LayoutButtonsManual), "ButtonMANFWD");
    ButtonMANREV->setAccessibleName("Jog reverse");
    ButtonMANFWD->setAccessibleName("Jog forward");
    L->Place(ButtonMANREV, QRectF(0, 0, 56, 40));
    L->Place(ButtonMANFWD, QRectF(65, 0, 56, 40));
    // A fresh press jogs again after Escape ended a held one.
    for (TPictureButton* jog : {ButtonMANREV, ButtonMANFWD})
        connect(jog, &QPushButton::pressed, this, [this] { JogMouseStopped = false; });
}

void TFormMain::BuildLogo()
{
    TScaledLayout* L = ScaledLayoutMain;
    LayoutLogo = Group(L, "LayoutLogo", QRectF(616, 10, 105, 105));
    ImageLogo = Named(new TLogoImage(LayoutLogo), "ImageLogo");
    L->Place(ImageLogo, QRectF(0, 0, 105, 105));
    // Turns the logo's RotationAngle property from 0 to 360 every 10000 ms, and a loop count of -1
    // repeats it without end. It is owned by the window and is not started here.
    FloatAnimationLogo = Named(new QPropertyAnimation(ImageLogo, "RotationAngle", this), "FloatAnimationLogo");
    FloatAnimationLogo->setStartValue(0.0);
    FloatAnimationLogo->setEndValue(360.0);
    FloatAnimationLogo->setDuration(10000);
    FloatAnimationLogo->setLoopCount(-1);
    connect(ImageLogo, &TLogoImage::MouseDown, this, &TFormMain::ImageLogoMouseDown);
    connect(ImageLogo, &TLogoImage::MouseUp, this, &TFormMain::ImageLogoMouseUp);
}
