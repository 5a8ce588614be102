#pragma once
// The ranges of the value axes: automatic, or fixed to the figures the operator types.

#include "trenddata/TrendModel.h"

#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;

class TAxesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAxesDialog(QWidget* parent = nullptr);

    // Shows the ranges in use; the figures of an automatic range follow it.
    void ShowRanges(const TTrendModel& model);

    std::array<QCheckBox*, TraceCount> CheckBoxAuto{};
    std::array<QDoubleSpinBox*, TraceCount> NumberBoxFrom{};
    std::array<QDoubleSpinBox*, TraceCount> NumberBoxTo{};
    QLabel* LabelProblem = nullptr;

signals:
    // A range fixed by the operator, or nothing for an automatic one.
    void RangeChosen(TTrace trace, std::optional<TValueRange> range);

private:
    void AutoToggled(TTrace trace);
    void FiguresEdited(TTrace trace);
};
