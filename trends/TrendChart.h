#pragma once
// The plot of the trend window: one line per value, each on its own axis, against the time
// the replies arrived. It draws what the trend data holds and redraws only what changed:
// each line is made of pieces of at most PiecePoints points, so that a new point costs the
// redrawing of its piece and not of ten minutes of line, and a gap starts a new piece.

#include "trenddata/TrendModel.h"

#include <QChart>
#include <QList>
#include <QPointF>
#include <array>
#include <deque>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

class TTrendChart : public QChart {
    Q_OBJECT
public:
    static constexpr int PiecePoints = 200;

    TTrendChart();

    // Draws the change that model reports.
    void Apply(const TTrendModel& model, const TTrendChange& change);

    // Lines switched on and off, also by a click on their legend entry.
    void SetShown(TTrace trace, bool shown);
    bool Shown(TTrace trace) const { return IsShown[static_cast<size_t>(trace)]; }

    // The x value of a time and back: milliseconds of the wall clock, counted from a
    // steady anchor, so that a clock that is set anew does not bend the lines.
    qreal XOf(TSteadyTime time) const;
    TSteadyTime TimeOf(qreal x) const;
    // The time under a point of the plot area in chart coordinates.
    TSteadyTime TimeAt(QPointF chartPoint);

    // The points of a trace in drawing order, a point that two pieces share counted once,
    // and where its line breaks (the index of each point no line runs to from the one
    // before). For tests and checks.
    QList<QPointF> TracePoints(TTrace trace, std::vector<qsizetype>* breaks = nullptr) const;
    QLineSeries* LegendSeries(TTrace trace) const { return Anchors[static_cast<size_t>(trace)]; }
    QValueAxis* ValueAxis(TTrace trace) const { return Axes[static_cast<size_t>(trace)]; }
    QDateTimeAxis* TimeAxis() const { return Time; }

private:
    QLineSeries* NewPiece(TTrace trace);
    void AppendPoints(const TTrendModel& model, size_t from);
    void DropPiecesBefore(qreal x);
    void ClearPieces();
    void ApplyRanges(const TTrendModel& model);

    QDateTimeAxis* Time = nullptr;
    std::array<QValueAxis*, TraceCount> Axes{};
    // Empty lines that carry the legend entries, which pieces come and go under.
    std::array<QLineSeries*, TraceCount> Anchors{};
    std::array<std::deque<QLineSeries*>, TraceCount> Pieces;
    std::array<bool, TraceCount> IsShown{true, true, true, true, true};
    TSteadyTime AnchorSteady;
    qreal AnchorMs = 0;
    qreal ShownFrom = 0;  // the x value at the left end of the time axis
};
