// The parameters window without a board: enabling, control rules, keyboard order, files.

#include "parameterfile/ParameterFile.h"
#include "parameters/WindowFiles.h"
#include "tests/window-support/WindowFixture.h"
#include "widgets/MessageLabel.h"
#include "widgets/ScaledLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <climits>

namespace {

using ParametersWindow = WindowsTest;

// The main window's protocol thread object. Tests set its ParameterSet and Unlocked directly and
// read back what the window stores there.
TDRV_Protocol& Record()
{
    return *FormMain->ProtocolThread;
}

// Expected enabled states for one Hall and Mode pair: the speed row, the reset encoder button and
// the three position rows.
struct TEnablingCase {
    int Hall, Mode;
    bool Speed, Reset, Positions;
};

TEST_F(ParametersWindow, RowsFollowHallAndModeAtEveryChange)
{
    // Speed follows any Hall but None, and reset encoder needs Hall Dual (2). The position rows
    // need Hall Dual with Mode not Manual, so Hall 2 with Mode -1 turns them on, while Hall -1
    // turns on Speed alone.
    const TEnablingCase cases[] = {
        {0, 0, false, false, false}, {0, 1, false, false, false},
        {1, 0, true, false, false},  {1, 1, true, false, false},
        {2, 0, true, true, false},   {2, 1, true, true, true},
        // Nothing selected counts as "not None" for Hall and "not Manual" for Mode.
        {-1, 1, true, false, false}, {2, -1, true, true, true},
    };
    TFormParameters& form = *FormParameters;
    for (const TEnablingCase& c : cases) {
        form.ComboBoxMode->setCurrentIndex(c.Mode);
        form.ComboBoxHall->setCurrentIndex(c.Hall);
        SCOPED_TRACE(testing::Message() << "Hall " << c.Hall << " Mode " << c.Mode);
        EXPECT_EQ(form.LayoutSpeed->isEnabled(), c.Speed);
        EXPECT_EQ(form.NumberBoxSpeed->isEnabled(), c.Speed);
        EXPECT_EQ(form.ButtonResetEncoder->isEnabled(), c.Reset);
        // Both the row widgets and a box inside one are checked, so a row's state reaches its own
        // control.
        for (QWidget* row : {form.LayoutPos_FW, form.LayoutPos_MID, form.LayoutPos_REV})
            EXPECT_EQ(row->isEnabled(), c.Positions);
        EXPECT_EQ(form.NumberBoxPos_MID->isEnabled(), c.Positions);
        // Load from file, save to file and load from board stay enabled whatever Hall and Mode
        // hold.
        for (QWidget* always : {form.ButtonLoadFromFile, form.ButtonSaveToFile, form.ButtonLoadFromBoard})
            EXPECT_TRUE(always->isEnabled());
    }
}

TEST_F(ParametersWindow, StartsWithFirstItemsAndInitialNumbers)
{
    const TParameterSet initial = FormParameters->ControlValues();
    // All zero but the boxes with a lower bound above 0.
    const TParameterSet expected {.Speed = 100, .Current = 200, .CurrentTimout = 100, .CanAddr = 1};
    EXPECT_EQ(initial, expected);
    // The keyboard focus starts on the Hall box.
    EXPECT_EQ(FormParameters->focusWidget(), FormParameters->ComboBoxHall);
}

TEST_F(ParametersWindow, BoardValuesPassThroughTheControlRulesAndAllAreStored)
{
    TFormParameters& form = *FormParameters;
    // Hall 1 and MiddleBehaviour 1 are set first, so the board's out-of-range Hall 5 and
    // MiddleBehaviour 2 visibly keep these selections.
    form.ComboBoxHall->setCurrentIndex(1);
    form.ComboBoxMiddleBehaviour->setCurrentIndex(1);
    const TParameterSet board {
        .RampUp = 12345,             // above 9999
        .Speed = 4321,
        .MinPower = -1,
        .MaxPower = 101,
        .Hall = 5,                   // past the end: Hall keeps "Single"
        .Mode = -3,                  // negative: no selection
        .Polarity = 1,
        .Current = 150,
        .CurrentTimout = INT32_MIN,
        .PosFW = -1000000,
        .PosMID = 999999,
        .PosREV = 1000000,
        .CanAddr = 0,                // below 1
        .MotorTimeout = INT32_MAX,
        .MiddleBehaviour = 2,        // past the end: keeps "Middle"
    };
    // LoadControls reads the values set here on the record and passes them through the control
    // rules.
    Record().ParameterSet = board;

    form.LoadControls();
    EXPECT_EQ(form.ComboBoxHall->currentIndex(), 1);
    EXPECT_EQ(form.ComboBoxMode->currentIndex(), -1);
    EXPECT_EQ(form.NumberBoxCan->value(), 1);
    EXPECT_TRUE(form.LayoutSpeed->isEnabled());

    // Hall "None" disables the speed row; its value is still stored.
    form.ComboBoxHall->setCurrentIndex(0);
    EXPECT_FALSE(form.LayoutSpeed->isEnabled());
    // The record is cleared first, so every value compared below comes from the controls through
    // StoreControls. RampUp 12345 is stored as 9999, CurrentTimout INT32_MIN as its lower bound
    // 100, and PosREV 1000000 as 999999. Speed 4321 still comes from the disabled row.
    Record().ParameterSet = TParameterSet{};
    form.StoreControls();
    const TParameterSet stored {
        .RampUp = 9999,
        .Speed = 4321,
        .MinPower = 0,
        .MaxPower = 100,
        .Hall = 0,
        .Mode = -1,
        .Polarity = 1,
        .Current = 150,
        .CurrentTimout = 100,
        .PosFW = -999999,
        .PosMID = 999999,
        .PosREV = 999999,
        .CanAddr = 1,
        .MotorTimeout = 9999999,
        .MiddleBehaviour = 1,
    };
    EXPECT_EQ(Record().ParameterSet, stored);
}

TEST_F(ParametersWindow, ContentStretchesWithTheWindow)
{
    TFormParameters& form = *FormParameters;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    struct TCase {
        QSize Client;
        QRect LastRow, LastBox, SaveToBoard;
        int FontPixels;
    };
    // At 356 by 530 nothing is scaled. At 712 by 1060 every rectangle and the 14-pixel font
    // double, e.g. the last row goes from (8, 400, 337, 25) to (16, 800, 674, 50). At 712 by 530
    // only x and width double, and the font stays 14, the factor of the unchanged height.
    const TCase cases[] = {
        {{356, 530}, {8, 400, 337, 25}, {209, 3, 125, 19}, {200, 497, 150, 22}, 14},
        {{712, 1060}, {16, 800, 674, 50}, {418, 6, 250, 38}, {400, 994, 300, 44}, 28},
        // Each axis stretches on its own; text follows the smaller factor.
        {{712, 530}, {16, 400, 674, 25}, {418, 3, 250, 19}, {400, 497, 300, 22}, 14},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Client.width() << "x" << c.Client.height());
        form.resize(c.Client);
        // processEvents lets the resize reach the layout before any geometry is read.
        QApplication::processEvents();
        ASSERT_EQ(form.ScaledLayoutParameters->size(), c.Client);
        EXPECT_EQ(form.Rows.back()->geometry(), c.LastRow);
        EXPECT_EQ(form.ComboBoxMiddleBehaviour->geometry(), c.LastBox);
        EXPECT_EQ(form.ButtonSaveToBoard->geometry(), c.SaveToBoard);
        // A label, Controls[13] and a button each stand for one kind of text widget whose font
        // must follow the scale.
        for (QWidget* text : {static_cast<QWidget*>(form.Labels[0]), form.Controls[13],
                              static_cast<QWidget*>(form.ButtonResetEncoder)})
            EXPECT_EQ(text->font().pixelSize(), c.FontPixels) << text->objectName().toStdString();
    }
    form.hide();
}

TEST_F(ParametersWindow, TypedNumberOutsideItsBoundsEndsAtTheNearerBound)
{
    using TParameters = TFormParameters;
    struct TCase {
        QSpinBox* TParameters::*Box;
        const char* Typed;
        bool LeaveByTab;  // else Return
        int Value;
    };
    // Each box is set to 500 first, so text that is no number must bring back 500. Other rows end
    // at the nearer bound whether left by Tab or Return, e.g. 200000 in Speed ends at 99999 and 0
    // in CanAddr at 1.
    const TCase cases[] = {
        {&TParameters::NumberBoxSpeed, "200000", true, 99999},
        {&TParameters::NumberBoxMinPower, "150", false, 100},
        {&TParameters::NumberBoxCan, "0", false, 1},
        {&TParameters::NumberBoxPos_FW, "-1234567", true, -999999},
        {&TParameters::NumberBoxMotorTimeout, "12345678", false, 9999999},
        {&TParameters::NumberBoxRampUp, "1234", true, 1234},
        // Text that is no number brings back the value the box had.
        {&TParameters::NumberBoxCurrent, "-", true, 500},
    };
    FormParameters->show();
    FormParameters->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormParameters));
    // Hall "Dual" and Mode "SemiAuto" enable every row.
    FormParameters->ComboBoxHall->setCurrentIndex(2);
    FormParameters->ComboBoxMode->setCurrentIndex(1);
    for (const TCase& c : cases) {
        // Box is a pointer to member, so one loop reaches each named spin box of the window.
        QSpinBox* box = FormParameters->*c.Box;
        SCOPED_TRACE(box->objectName().toStdString() + " " + c.Typed);
        ASSERT_TRUE(box->isEnabled());
        box->setValue(500);
        box->setFocus();
        QTest::keySequence(box, QKeySequence::SelectAll);
        QTest::keyClicks(box, c.Typed);
        QTest::keyClick(box, c.LeaveByTab ? Qt::Key_Tab : Qt::Key_Return);
        EXPECT_EQ(box->value(), c.Value);
    }
    FormParameters->hide();
}

// Scrolling over the window must not change a value the operator is not editing.
TEST_F(ParametersWindow, WheelChangesOnlyTheFieldThatHasTheFocus)
{
    FormParameters->show();
    FormParameters->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormParameters));
    // Sends one wheel notch downwards, an angle delta of -120, straight to the widget without
    // moving the mouse or the focus.
    auto wheel = [](QWidget* target) {
        const QPointF at = target->rect().center();
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    QSpinBox* number = FormParameters->NumberBoxRampUp;
    QComboBox* choice = FormParameters->ComboBoxPolarity;
    number->setValue(10);
    choice->setCurrentIndex(0);
    // The focus sits on a button, so neither wheel event may change the number or the choice.
    FormParameters->ButtonLoadFromFile->setFocus();
    wheel(number);
    wheel(choice);
    EXPECT_EQ(number->value(), 10);
    EXPECT_EQ(choice->currentIndex(), 0);
    // The wheel event itself must not hand the focus to the number box.
    EXPECT_FALSE(number->hasFocus());

    // With the focus, one notch down lowers the number by one step, from 10 to 9, and moves the
    // choice to the next item, from 0 to 1.
    number->setFocus();
    wheel(number);
    EXPECT_EQ(number->value(), 9);
    choice->setFocus();
    wheel(choice);
    EXPECT_EQ(choice->currentIndex(), 1);
    FormParameters->hide();
}

TEST_F(ParametersWindow, SaveToBoardWithTheLinkDownBeepsOnceAndKeepsTheEdits)
{
    // The window is not shown, so the button is enabled by hand. With no board the send fails with
    // one Default beep and no Warning beep, yet the edit still reaches the record.
    FormParameters->NumberBoxRampUp->setValue(1234);
    FormParameters->ButtonSaveToBoard->setEnabled(true);
    QTest::mouseClick(FormParameters->ButtonSaveToBoard, Qt::LeftButton);
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    EXPECT_EQ(BeepCount(TBeepKind::Warning), 0);
    EXPECT_EQ(Record().ParameterSet.RampUp, 1234);
}

TEST_F(ParametersWindow, ShowingWhileLockedDisablesOnlySaveToBoardAndTabsInRowOrder)
{
    // No board answers, so the read at showing leaves the record as set here; Hall "Dual"
    // and Mode "SemiAuto" enable every row.
    Record().Unlocked = true;
    Record().ParameterSet.Hall = 2;
    Record().ParameterSet.Mode = 1;
    std::vector<QWidget*> visited;
    // Closing the window from inside the modal run must end it as Rejected.
    const int result = RunModal(FormParameters, [&] {
        EXPECT_TRUE(FormParameters->ButtonSaveToBoard->isEnabled());
        FormParameters->activateWindow();
        if (!QTest::qWaitForWindowActive(FormParameters))
            ADD_FAILURE() << "window never became active";
        FormParameters->ComboBoxHall->setFocus();
        // Twenty Tab presses from Hall record each focus stop. The expected list below is the
        // Controls order followed by the five buttons, and its size must equal the twenty stops.
        for (int i = 0; i < 20; ++i) {
            visited.push_back(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        FormParameters->close();
    });
    EXPECT_EQ(result, QDialog::Rejected);

    std::vector<QWidget*> expected(FormParameters->Controls.begin(), FormParameters->Controls.end());
    for (QWidget* button : {FormParameters->ButtonResetEncoder, FormParameters->ButtonLoadFromFile,
                            FormParameters->ButtonSaveToFile, FormParameters->ButtonLoadFromBoard,
                            FormParameters->ButtonSaveToBoard})
        expected.push_back(button);
    ASSERT_EQ(visited.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // A number box keeps the focus in its text field.
        QWidget* owner = visited[i];
        // Walks from the focused widget up to the nearest spin box, combo box or push button,
        // stopping at the expected widget or a top-level widget. A number box's focus sits in its
        // inner text field, so the box itself is the owner.
        while (owner && owner != expected[i] && owner->parentWidget() != nullptr
               && !owner->inherits("QAbstractSpinBox") && !owner->inherits("QComboBox")
               && !owner->inherits("QPushButton"))
            owner = owner->parentWidget();
        EXPECT_EQ(owner, expected[i]) << "tab stop " << i << ": " << owner->objectName().toStdString();
    }

    // Locked at the next showing: save to board goes off while load from board stays on.
    Record().Unlocked = false;
    RunModal(FormParameters, [] {
        EXPECT_FALSE(FormParameters->ButtonSaveToBoard->isEnabled());
        EXPECT_TRUE(FormParameters->ButtonLoadFromBoard->isEnabled());
        FormParameters->close();
    });
}

// Save and Load swap the window's dialog hooks for lambdas that return a fixed path, so a click
// opens no dialog. An empty path acts as a cancelled dialog, and files go in a temporary folder
// owned by the fixture.
class ParametersFiles : public WindowsTest {
protected:
    QTemporaryDir Dir;
    QString PathOf(const char* name) const { return Dir.filePath(name); }
    void Save(const QString& path)
    {
        FormParameters->SaveDialogPar = [path] { return path; };
        QTest::mouseClick(FormParameters->ButtonSaveToFile, Qt::LeftButton);
    }
    void Load(const QString& path)
    {
        FormParameters->OpenDialogPar = [path] { return path; };
        QTest::mouseClick(FormParameters->ButtonLoadFromFile, Qt::LeftButton);
    }
};

TEST_F(ParametersFiles, SavedValuesLoadBackIntoTheControls)
{
    // Values at the bounds and Mode -1 show that the file round trip keeps extremes and an empty
    // selection.
    const TParameterSet values {
        .RampUp = 9999,
        .Speed = 99999,
        .MinPower = 5,
        .MaxPower = 95,
        .Hall = 2,
        .Mode = -1,
        .Polarity = 1,
        .Current = 2500,
        .CurrentTimout = 250,
        .PosFW = -999999,
        .PosMID = 12,
        .PosREV = 999999,
        .CanAddr = 17,
        .MotorTimeout = 9999999,
        .MiddleBehaviour = 1,
    };
    FormParameters->ApplyValues(values);
    ASSERT_EQ(FormParameters->ControlValues(), values);
    const QString path = PathOf("set.pa1");
    Save(path);

    // Zeros replace the values, so the cancelled load can be told apart from the real one.
    FormParameters->ApplyValues(TParameterSet{});
    Load("");  // cancelled: nothing changes
    EXPECT_NE(FormParameters->ControlValues(), values);
    Load(path);
    EXPECT_EQ(FormParameters->ControlValues(), values);
    // Hall Dual with Mode -1, which counts as not Manual, enables reset encoder and the position
    // rows after the load.
    EXPECT_TRUE(FormParameters->ButtonResetEncoder->isEnabled());
    EXPECT_TRUE(FormParameters->LayoutPos_FW->isEnabled());
    EXPECT_EQ(BeepCount(TBeepKind::Default), 0);
}

TEST_F(ParametersFiles, LoadAppliesDefaultsAndControlRules)
{
    struct TCase {
        const char* Content;
        int Hall, CanAddr, CurrentTimout, Speed;
    };
    // Hall is set to 1 before each case, so hall=7, past the last item, keeps 1. CurrentTimeout is
    // no key, so 300 stays; 0x1F4 is 500; Hall=-1 clears the selection; Speed=abc keeps 20000.
    const TCase cases[] = {
        {"", 0, 1, 300, 20000},
        {"[parameters]\r\nhall=7\r\nCanAddr=0\r\nCurrentTimeout=250\r\nspeed = 0x1F4\r\n", 1, 1, 300, 500},
        {"[Parameters]\nHall=-1\nCurrentTimout=250\nSpeed=abc\n", -1, 1, 250, 20000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Content);
        FormParameters->ComboBoxHall->setCurrentIndex(1);
        const QString path = PathOf("in.pa1");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Content);
        file.close();
        Load(path);
        EXPECT_EQ(FormParameters->ComboBoxHall->currentIndex(), c.Hall);
        EXPECT_EQ(FormParameters->NumberBoxCan->value(), c.CanAddr);
        EXPECT_EQ(FormParameters->NumberBoxCurrentT->value(), c.CurrentTimout);
        EXPECT_EQ(FormParameters->NumberBoxSpeed->value(), c.Speed);
    }

    // The empty file's full set of defaults, with every switchable row off.
    const TParameterSet defaults = ParameterFileDefaults();
    // Hall Dual is chosen first, so loading Hall 0 from the defaults visibly turns every
    // switchable row off.
    FormParameters->ComboBoxHall->setCurrentIndex(2);
    QFile empty(PathOf("empty.pa1"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    Load(PathOf("empty.pa1"));
    EXPECT_EQ(FormParameters->ControlValues(), defaults);
    EXPECT_FALSE(FormParameters->LayoutSpeed->isEnabled());
    EXPECT_FALSE(FormParameters->ButtonResetEncoder->isEnabled());
    EXPECT_FALSE(FormParameters->LayoutPos_REV->isEnabled());
}

// A save or load that fails says why beside its beep; a file without the section says that
// the defaults came.
TEST_F(ParametersFiles, FailuresAndDefaultsAreSaidInTheWindow)
{
    TMessageLabel& message = *FormParameters->LabelMessage;
    const QString readOnly = PathOf("locked.pa1");
    QFile locked(readOnly);
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.write("[Parameters]\r\nSpeed=5\r\n");
    locked.close();
    // Only the owner may read, so the save is refused. The message names the path and the reason,
    // and its tooltip carries the same text.
    ASSERT_TRUE(locked.setPermissions(QFile::ReadOwner));
    Save(readOnly);
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    EXPECT_EQ(message.text(), "Cannot save the parameter file " + readOnly + ": the file is read-only.");
    EXPECT_EQ(message.toolTip(), message.text());

    // A folder given as the file brings a second beep, and the reason calls it a folder.
    Load(Dir.path());
    EXPECT_EQ(BeepCount(TBeepKind::Default), 2);
    EXPECT_EQ(message.text(), "Cannot read the parameter file " + Dir.path() + ": it is a folder, not a file.");

    QFile other(PathOf("other.pa1"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Other]\r\nSpeed=5\r\n");
    other.close();
    // A file without the section is no failure: the beep count stays 2 while the message says the
    // defaults were loaded.
    Load(PathOf("other.pa1"));
    EXPECT_EQ(BeepCount(TBeepKind::Default), 2);
    EXPECT_EQ(message.text(), "other.pa1 holds no [Parameters] section: the defaults were loaded");
    EXPECT_EQ(FormParameters->ControlValues(), ParameterFileDefaults());
}

TEST_F(ParametersFiles, AFileThatCannotBeReadLeavesTheControlsAsTheyWere)
{
    const TParameterSet shown {.Speed = 1234, .Hall = 2, .Mode = 1, .Current = 2500, .CurrentTimout = 250, .CanAddr = 42};
    FormParameters->ApplyValues(shown);
    ASSERT_EQ(FormParameters->ControlValues(), shown);
    QFile big(PathOf("big.pa1"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[Parameters]\r\nSpeed=5\r\n");
    // The header plus ParameterFileMaxBytes filler bytes exceed the limit, so the read fails. The
    // controls must keep the shown values instead of the defaults a file without the section would
    // give.
    big.write(QByteArray(ParameterFileMaxBytes, ';'));
    big.close();
    Load(PathOf("big.pa1"));
    EXPECT_EQ(FormParameters->ControlValues(), shown) << "not the defaults of a file without the section";
    Load(Dir.path());
    EXPECT_EQ(FormParameters->ControlValues(), shown);
}

// Runs the dialog that run() opens; inside gets it once it is up and must end it.
QString WithFileDialog(const std::function<QString()>& run, const std::function<void(QFileDialog&)>& inside)
{
    // The zero-delay timer is queued before run() starts, so it fires inside the dialog's modal
    // loop, where the file dialog is the active modal widget. The path run returns, or an empty
    // string, is passed back.
    QTimer::singleShot(0, [inside] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        inside(*dialog);
    });
    return run();
}

TEST_F(ParametersFiles, DialogsStartInTheWorkingFolderAddTheSuffixAndAskBeforeOverwriting)
{
    // Restores the working folder when the test ends, whatever its outcome, since the test moves
    // it to the temporary folder.
    struct TRestoreFolder {
        QString Path = QDir::currentPath();
        ~TRestoreFolder() { QDir::setCurrent(Path); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    // ForgetParameterFolder clears any remembered folder, so both dialogs must start in the
    // working folder.
    ForgetParameterFolder();
    QFile existing(PathOf("old.pa1"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const QString folder = QDir::currentPath();

    auto expectSetUp = [&folder](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath(), folder);
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Parameters (*.pa1)"});
        // The filter list shows the name alone.
        auto* filter = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->currentText(), "Parameters");
        EXPECT_EQ(dialog.defaultSuffix(), "pa1");
        EXPECT_FALSE(dialog.testOption(QFileDialog::ReadOnly));
    };
    const auto save = [] { return RunSaveParameterDialog(FormParameters); };
    const auto open = [] { return RunOpenParameterDialog(FormParameters); };

    EXPECT_EQ(WithFileDialog(save, [&](QFileDialog& dialog) {
        expectSetUp(dialog);
        // 'new' without a suffix comes back as folder + '/new.pa1' through the default suffix.
        dialog.selectFile("new");
        static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
    }), folder + "/new.pa1");
    // A rejected dialog returns an empty string.
    EXPECT_EQ(WithFileDialog(save, [](QFileDialog& dialog) { dialog.reject(); }), "");

    // Overwriting asks first; "No" keeps the dialog open, "Yes" takes the file.
    bool asked = false;
    EXPECT_EQ(WithFileDialog(save, [&asked](QFileDialog& dialog) {
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            // The answer is queued before accept, so it reaches the overwrite question that accept
            // opens. After No the dialog stays visible; after Yes it closes and returns old.pa1.
            QTimer::singleShot(0, [&asked, answer] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    box->button(answer)->click();
                }
            });
            dialog.selectFile("old");
            static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
            EXPECT_EQ(dialog.isVisible(), answer == QMessageBox::No);
        }
        if (dialog.isVisible())
            dialog.reject();
    }), folder + "/old.pa1");
    EXPECT_TRUE(asked);

    EXPECT_EQ(WithFileDialog(open, [&](QFileDialog& dialog) {
        expectSetUp(dialog);
        // The open dialog accepts only a file that exists.
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        dialog.selectFile("old.pa1");
        static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
    }), folder + "/old.pa1");
}

TEST_F(ParametersFiles, DialogsStartWhereTheLastFileWasChosen)
{
    // The first save dialog starts in the working folder, and choosing a file in boards makes
    // boards the start of both dialogs. The final ForgetParameterFolder leaves no remembered
    // folder for later tests.
    ForgetParameterFolder();
    ASSERT_TRUE(QDir(Dir.path()).mkdir("boards"));
    const QString boards = QDir(Dir.path()).absoluteFilePath("boards");
    const auto save = [] { return RunSaveParameterDialog(FormParameters); };
    const auto open = [] { return RunOpenParameterDialog(FormParameters); };
    EXPECT_EQ(WithFileDialog(save, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath(), QDir::currentPath());
        dialog.selectFile(boards + "/first.pa1");
        static_cast<QDialog&>(dialog).accept();
    }), boards + "/first.pa1");
    // The folder is remembered for either dialog, not the file.
    WithFileDialog(open, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath(), boards);
        dialog.reject();
    });
    WithFileDialog(save, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath(), boards);
        dialog.reject();
    });
    ForgetParameterFolder();
}

TEST(SavedText, DateAloneAtMidnightElseDateBlankLongTime)
{
    // Uses the German short date format. Exactly midnight gives the date alone, while one
    // millisecond later gives the date, a blank and the long time, here 00:00:00; 13:05:09 is
    // shown the same way.
    const QLocale locale(QLocale::German, QLocale::Germany);
    const QDate date(2026, 3, 4);
    const QString shortDate = locale.toString(date, QLocale::ShortFormat);
    EXPECT_EQ(SavedText(QDateTime(date, QTime(0, 0)), locale), shortDate);
    const QString withTime = SavedText(QDateTime(date, QTime(0, 0, 0, 1)), locale);
    EXPECT_TRUE(withTime.startsWith(shortDate + ' '));
    EXPECT_TRUE(withTime.contains("00:00:00")) << withTime.toStdString();
    EXPECT_TRUE(SavedText(QDateTime(date, QTime(13, 5, 9)), locale).contains("13:05:09"));
}

}  // namespace
