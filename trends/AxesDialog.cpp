/*
 * Builds a grid with one row per trace: an Automatic check box and From and To number boxes that
 * are enabled only while the range is fixed. Ticking the box or finishing an edit emits
 * RangeChosen, with nullopt for automatic or a five-step fixed range. A From not below To beeps
 * and shows a message instead. ShowRanges writes a model's ranges back into the widgets with their
 * signals blocked, so doing so emits nothing.
 */
#include "trends/AxesDialog.h"

#include "widgets/Beep.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {

// Bounds both number boxes to ±1e7.
constexpr double Largest = 1e7;

// A fixed range is drawn with five steps from one end to the other.
TValueRange FixedRange(double from, double to)
{
    // Example: 0..50 gives a step of 10, six ticks with both ends.
    return {from, to, (to - from) / 5};
}

}  // namespace

TAxesDialog::TAxesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("DialogAxes");
    setWindowTitle("Axes");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("From"), 0, 2);
    grid->addWidget(new QLabel("To"), 0, 3);
    for (const TTrace trace : AllTraces) {
        const size_t i = static_cast<size_t>(trace);
        const int row = static_cast<int>(i) + 1;
        auto* name = new QLabel(QString::fromStdString(TraceTitle(trace)));
        auto* automatic = new QCheckBox("Automatic");
        automatic->setChecked(true);
        auto* from = new QDoubleSpinBox;
        auto* to = new QDoubleSpinBox;
        for (QDoubleSpinBox* box : {from, to}) {
            box->setRange(-Largest, Largest);
            box->setDecimals(2);
            box->setKeyboardTracking(false);
            // Disabled at first to match the ticked Automatic box.
            box->setEnabled(false);
        }
        grid->addWidget(name, row, 0);
        grid->addWidget(automatic, row, 1);
        grid->addWidget(from, row, 2);
        grid->addWidget(to, row, 3);
        CheckBoxAuto[i] = automatic;
        NumberBoxFrom[i] = from;
        NumberBoxTo[i] = to;
        // trace is captured by value, so each row's handlers act on their own trace.
        connect(automatic, &QCheckBox::toggled, this, [this, trace] { AutoToggled(trace); });
        connect(from, &QDoubleSpinBox::editingFinished, this, [this, trace] { FiguresEdited(trace); });
        connect(to, &QDoubleSpinBox::editingFinished, this, [this, trace] { FiguresEdited(trace); });
    }
    LabelProblem = new QLabel;
    // Plain text, so a trace title is never read as markup.
    LabelProblem->setTextFormat(Qt::PlainText);
    grid->addWidget(LabelProblem, static_cast<int>(TraceCount) + 1, 0, 1, 4);
}

void TAxesDialog::ShowRanges(const TTrendModel& model)
{
    for (const TTrace trace : AllTraces) {
        const size_t i = static_cast<size_t>(trace);
        const TValueRange range = model.Range(trace);
        // Blocking the check box keeps setChecked from calling AutoToggled, which would emit
        // RangeChosen back to the model.
        const QSignalBlocker quiet(CheckBoxAuto[i]);
        CheckBoxAuto[i]->setChecked(!model.Fixed(trace));
        for (QDoubleSpinBox* box : {NumberBoxFrom[i], NumberBoxTo[i]}) {
            box->setEnabled(model.Fixed(trace));
            // The figures being typed are left alone.
            if (!box->hasFocus()) {
                const QSignalBlocker quietBox(box);
                // For an automatic range the figures follow the model's current range, so
                // unticking later fixes exactly what is on the screen.
                box->setValue(box == NumberBoxFrom[i] ? range.Min : range.Max);
            }
        }
    }
}

void TAxesDialog::AutoToggled(TTrace trace)
{
    const size_t i = static_cast<size_t>(trace);
    const bool automatic = CheckBoxAuto[i]->isChecked();
    NumberBoxFrom[i]->setEnabled(!automatic);
    NumberBoxTo[i]->setEnabled(!automatic);
    // Any earlier complaint no longer applies once the mode changes.
    LabelProblem->clear();
    // Fixing starts from the range on the screen, which the figures show.
    if (automatic)
        emit RangeChosen(trace, std::nullopt);
    else
        emit RangeChosen(trace, FixedRange(NumberBoxFrom[i]->value(), NumberBoxTo[i]->value()));
}

void TAxesDialog::FiguresEdited(TTrace trace)
{
    const size_t i = static_cast<size_t>(trace);
    // An edit that finishes while the range is automatic changes nothing.
    if (CheckBoxAuto[i]->isChecked())
        return;
    const double from = NumberBoxFrom[i]->value();
    const double to = NumberBoxTo[i]->value();
    // Example: From 50 and To 50 is refused, and the model keeps its previous range.
    if (from >= to) {
        Beep();
        LabelProblem->setText(QString::fromStdString(TraceTitle(trace)) + ": From must be less than To");
        return;
    }
    LabelProblem->clear();
    emit RangeChosen(trace, FixedRange(from, to));
}
