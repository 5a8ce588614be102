/*
 * Builds the parameters dialog from ParameterTable: one row per parameter holding a label and
 * either a choice box or a number box, placed on a scaled layout in fixed design coordinates, then
 * five buttons and a message label. The constructor keeps every row, label and control in Rows,
 * Labels and Controls and also names them singly by index, so ParameterTable, RowNames and those
 * indexes must share one order. Button clicks and changes of Hall and Mode reach member handlers;
 * a show the program caused calls FormShow, and such a hide counts in Hides.
 */
#include "parameters/Parameters.h"

#include "parameters/ValueBoxes.h"
#include "parameters/WindowFiles.h"
#include "widgets/MessageLabel.h"
#include "widgets/ScaledLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QHideEvent>
#include <QShowEvent>
#include <QSpinBox>

// Starts null; the constructor does not set it.
TFormParameters* FormParameters = nullptr;

namespace {

// The object names for one row; entry i belongs to ParameterTable[i].
struct TRowNames {
    const char* Row;
    const char* Label;
    const char* Control;
};

// Object names of the rows, their labels and their controls, in window order.
constexpr std::array<TRowNames, TParameterSet::Count> RowNames = {{
    {"LayoutHall", "LabelHall", "ComboBoxHall"},
    {"LayoutPolarity", "LabelPolarity", "ComboBoxPolarity"},
    {"LayoutMode", "LabelMode", "ComboBoxMode"},
    {"LayoutRampUp", "LabelRampUp", "NumberBoxRampUp"},
    {"LayoutCan", "LabelCan", "NumberBoxCan"},
    {"LayoutCurrent", "LabelCurrent", "NumberBoxCurrent"},
    {"LayoutCurrentT", "LabelCurrentT", "NumberBoxCurrentT"},
    {"LayoutSpeed", "LabelSpeed", "NumberBoxSpeed"},
    {"LayoutMinPower", "LabelMinPower", "NumberBoxMinPower"},
    {"LayoutMaxPower", "LabelMaxPower", "NumberBoxMaxPower"},
    {"LayoutPos_FW", "LabelPos_FW", "NumberBoxPos_FW"},
    {"LayoutPos_MID", "LabelPos_MID", "NumberBoxPos_MID"},
    {"LayoutPos_REV", "LabelPos_REV", "NumberBoxPos_REV"},
    {"LayoutMotorTimeout", "LabelMotorTimeout", "NumberBoxMotorTimeout"},
    {"LayoutMiddleBehaviour", "LabelMiddleBehaviour", "ComboBoxMiddleBehaviour"},
}};

// What the number boxes hold before the first showing replaces it.
int32_t InitialNumber(int32_t TParameterSet::*field)
{
    if (field == &TParameterSet::CanAddr)
        return 1;
    if (field == &TParameterSet::Current)
        return 200;
    if (field == &TParameterSet::CurrentTimout || field == &TParameterSet::Speed)
        return 100;
    return 0;
}

QWidget* MakeControl(const TParameterInfo& control, QWidget* parent)
{
    if (control.Kind == TParameterKind::Choice) {
        auto* box = new TChoiceBox(parent);
        // Null items are skipped, so a choice lists only its named items; index 0 is then selected
        // so the box never starts with none shown.
        for (const char* item : control.Items)
            if (item)
                box->addItem(item);
        box->setCurrentIndex(0);
        return box;
    }
    auto* box = new TNumberBox(parent);
    box->setRange(control.Min, control.Max);
    // setRange runs first so that setValue clamps this start value to the parameter's own bounds
    // rather than the box's default range.
    box->setValue(InitialNumber(control.Field));
    return box;
}

// Design sizes of the window's content; everything scales with the window from these.
constexpr QSize DesignSize(356, 530);
constexpr qreal FontSize = 14;
// Row i starts at 8 + 28 * i, so the last row (i = 14) spans 400 to 425, just above the message
// label at 428 and the first button at 433.
constexpr qreal RowLeft = 8, RowTop = 8, RowPitch = 28, RowWidth = 337, RowHeight = 25;
constexpr qreal RowMargin = 3, LabelWidth = 206;

QPushButton* MakeButton(TScaledLayout* layout, const char* name, const char* caption, qreal x, qreal y)
{
    auto* button = new QPushButton(caption, layout);
    button->setObjectName(name);
    layout->Place(button, QRectF(x, y, 150, 22), FontSize);
    return button;
}

}  // namespace

TFormParameters::TFormParameters(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName("FormParameters");
    setWindowTitle("Parameters");
    resize(DesignSize);

    // Resizing the window stretches the content instead of re-flowing it.
    ScaledLayoutParameters = new TScaledLayout(DesignSize, this);
    ScaledLayoutParameters->setObjectName("ScaledLayoutParameters");
    ScaledLayoutParameters->SetDefaultFontSize(FontSize);
    ScaledLayoutParameters->FillParent();
    TScaledLayout* content = ScaledLayoutParameters;
    for (int i = 0; i < TParameterSet::Count; ++i) {
        const TParameterInfo& control = ParameterTable[i];
        auto* row = new QWidget(content);
        row->setObjectName(RowNames[i].Row);
        content->Place(row, QRectF(RowLeft, RowTop + RowPitch * i, RowWidth, RowHeight), FontSize);
        auto* label = new QLabel(control.Caption, row);
        label->setObjectName(RowNames[i].Label);
        content->Place(label, QRectF(RowMargin, RowMargin, LabelWidth, RowHeight - 2 * RowMargin), FontSize);
        QWidget* box = MakeControl(control, row);
        box->setObjectName(RowNames[i].Control);
        // The box starts where the label ends, 3 + 206 = 209, and fills the row to one margin from
        // its end: 337 - 3 - 209 = 125 wide.
        const qreal boxLeft = RowMargin + LabelWidth;
        content->Place(box, QRectF(boxLeft, RowMargin, RowWidth - RowMargin - boxLeft, RowHeight - 2 * RowMargin),
                       FontSize);
        Rows[i] = row;
        Labels[i] = label;
        Controls[i] = box;
    }
    // These casts take index i to be the kind MakeControl made for it, a choice box at 0, 1, 2 and
    // 14 and a number box elsewhere, so a change of table order needs new indexes here.
    auto combo = [this](int i) { return static_cast<QComboBox*>(Controls[i]); };
    auto number = [this](int i) { return static_cast<QSpinBox*>(Controls[i]); };
    ComboBoxHall = combo(0);
    ComboBoxPolarity = combo(1);
    ComboBoxMode = combo(2);
    NumberBoxRampUp = number(3);
    NumberBoxCan = number(4);
    NumberBoxCurrent = number(5);
    NumberBoxCurrentT = number(6);
    NumberBoxSpeed = number(7);
    NumberBoxMinPower = number(8);
    NumberBoxMaxPower = number(9);
    NumberBoxPos_FW = number(10);
    NumberBoxPos_MID = number(11);
    NumberBoxPos_REV = number(12);
    NumberBoxMotorTimeout = number(13);
    ComboBoxMiddleBehaviour = combo(14);
    LayoutSpeed = Rows[7];
    LayoutPos_FW = Rows[10];
    LayoutPos_MID = Rows[11];
    LayoutPos_REV = Rows[12];

    // Each button is 150 by 22 units: a left column at x 8 and a right one at x 200, with rows 32
    // apart.
    ButtonResetEncoder = MakeButton(content, "ButtonResetEncoder", "Reset Encoder", 8, 433);
    ButtonLoadFromFile = MakeButton(content, "ButtonLoadFromFile", "Load From File", 8, 465);
    ButtonSaveToFile = MakeButton(content, "ButtonSaveToFile", "Save To File", 8, 497);
    ButtonLoadFromBoard = MakeButton(content, "ButtonLoadFromBoard", "Load From Board", 200, 465);
    ButtonSaveToBoard = MakeButton(content, "ButtonSaveToBoard", "Save To Board", 200, 497);
    // Buttons of this window act only when clicked, never on Enter in a value box.
    for (QPushButton* button : {ButtonResetEncoder, ButtonLoadFromFile, ButtonSaveToFile,
                                ButtonLoadFromBoard, ButtonSaveToBoard})
        button->setAutoDefault(false);

    // Right of Reset Encoder, between the last row and the file buttons: covers nothing.
    LabelMessage = new TMessageLabel(content);
    LabelMessage->setObjectName("LabelMessage");
    // The message uses font size 10 instead of the rows' 14.
    content->Place(LabelMessage, QRectF(166, 428, 182, 34), 10);
    LabelMessage->hide();

    // Tab order runs down the controls in table order, then through the five buttons; previous
    // holds the last control when the second loop begins, so it is never null there.
    QWidget* previous = nullptr;
    for (QWidget* next : Controls) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    for (QWidget* next : {static_cast<QWidget*>(ButtonResetEncoder), static_cast<QWidget*>(ButtonLoadFromFile),
                          static_cast<QWidget*>(ButtonSaveToFile), static_cast<QWidget*>(ButtonLoadFromBoard),
                          static_cast<QWidget*>(ButtonSaveToBoard)}) {
        setTabOrder(previous, next);
        previous = next;
    }

    // Only the Hall and Mode boxes trigger UpdateEnabling when their index changes.
    connect(ComboBoxHall, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    connect(ComboBoxMode, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    connect(ButtonResetEncoder, &QPushButton::clicked, this, [this] { ButtonResetEncoderClick(); });
    connect(ButtonLoadFromFile, &QPushButton::clicked, this, [this] { ButtonLoadFromFileClick(); });
    connect(ButtonSaveToFile, &QPushButton::clicked, this, [this] { ButtonSaveToFileClick(); });
    connect(ButtonLoadFromBoard, &QPushButton::clicked, this, [this] { ButtonLoadFromBoardClick(); });
    connect(ButtonSaveToBoard, &QPushButton::clicked, this, [this] { ButtonSaveToBoardClick(); });

    SaveDialogPar = [this] { return RunSaveParameterDialog(this); };
    OpenDialogPar = [this] { return RunOpenParameterDialog(this); };

    // The signals above fire only on later changes, so UpdateEnabling runs once here for the start
    // values; Kept is taken after it.
    UpdateEnabling();
    Kept = ControlValues();
    ComboBoxHall->setFocus();
}

void TFormParameters::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window system restoring the window is no new showing and must not re-read the board.
    if (!event->spontaneous())
        FormShow();
}

void TFormParameters::hideEvent(QHideEvent* event)
{
    // Only hides the program caused count, such as hide() or close(), not a window system
    // minimizing the window.
    if (!event->spontaneous())
        ++Hides;
    QDialog::hideEvent(event);
}
