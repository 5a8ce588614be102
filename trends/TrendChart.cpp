/*
 * Draws a TTrendModel into a QChart: one value axis per trace, alternating left and right, and a
 * shared date-time axis onto which steady-clock times are mapped from an anchor taken at
 * construction. Each trace has an empty anchor series that carries its legend entry, pen and click
 * target, and a queue of piece series that hold the points; a gap in the model, or PiecePoints
 * points, starts a new piece. Apply takes a TTrendChange from the model, sets the value axes
 * first, then moves the time axis, drops pieces that left the span and appends only the added
 * points. TracePoints joins one trace's pieces back into the visible line.
 */
#include "trends/TrendChart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <limits>
#include <cmath>

namespace {

// One colour per value, told apart also by eyes that mix up red and green.
const std::array<QColor, TraceCount> Colours = {
    QColor(0xD5, 0x5E, 0x00), QColor(0x00, 0x72, 0xB2), QColor(0x00, 0x9E, 0x73),
    QColor(0xCC, 0x79, 0xA7), QColor(0x33, 0x33, 0x33),
};

size_t Index(TTrace trace)
{
    return static_cast<size_t>(trace);
}

// printf format for tick labels of the step: as many decimals as the step has.
QString LabelFormat(double step)
{
    // Example: step 0.5 gives "%.1f", 0.01 gives "%.2f", and 10 gives "%.0f". The 1e-9 keeps an
    // exact power of ten such as 0.1 from rounding up to an extra decimal.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    return QStringLiteral("%.%1f").arg(decimals);
}

void HideMarker(QChart* chart, QLineSeries* series)
{
    // Pieces get no legend entries; only the anchors show.
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

}  // namespace

TTrendChart::TTrendChart()
{
    setAnimationOptions(QChart::NoAnimation);
    // Both clocks are read together once; XOf adds the steady time elapsed since then to the
    // wall-clock milliseconds, so a later change of the wall clock does not move the points.
    AnchorSteady = std::chrono::steady_clock::now();
    AnchorMs = static_cast<qreal>(QDateTime::currentMSecsSinceEpoch());
    legend()->setAlignment(Qt::AlignTop);

    Time = new QDateTimeAxis(this);
    Time->setFormat("hh:mm:ss");
    Time->setTickCount(7);
    addAxis(Time, Qt::AlignBottom);

    for (const TTrace trace : AllTraces) {
        const size_t i = Index(trace);
        const QColor colour = Colours[i];
        auto* axis = new QValueAxis(this);
        axis->setLinePenColor(colour);
        axis->setLabelsColor(colour);
        axis->setTitleBrush(colour);
        // The axis title is the unit, or the name for Position, which has none.
        axis->setTitleText(*TraceInfo(trace).Unit ? TraceInfo(trace).Unit : TraceInfo(trace).Name);
        // One grid is enough to read by; five would hide the lines.
        axis->setGridLineVisible(trace == TTrace::Supply);
        // Supply, Speed and Position go left; Current and Power go right.
        addAxis(axis, i % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        Axes[i] = axis;

        auto* anchor = new QLineSeries(this);
        anchor->setName(QString::fromStdString(TraceTitle(trace)));
        anchor->setPen(QPen(colour, 1));
        // The anchor holds no points; it is attached to both axes only so its legend marker gives
        // the name, colour and a click target.
        addSeries(anchor);
        anchor->attachAxis(Time);
        anchor->attachAxis(axis);
        Anchors[i] = anchor;
        for (QLegendMarker* marker : legend()->markers(anchor))
            connect(marker, &QLegendMarker::clicked, this, [this, trace] { SetShown(trace, !Shown(trace)); });
    }
}

qreal TTrendChart::XOf(TSteadyTime time) const
{
    // Example: a sample 1500 ms after the anchor maps to AnchorMs + 1500.
    return AnchorMs + std::chrono::duration<qreal, std::milli>(time - AnchorSteady).count();
}

TSteadyTime TTrendChart::TimeOf(qreal x) const
{
    // The inverse of XOf, used to turn a position on the chart back into a sample time.
    return AnchorSteady + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<qreal, std::milli>(x - AnchorMs));
}

TSteadyTime TTrendChart::TimeAt(QPointF chartPoint)
{
    // Only x is used, and every series shares the time axis, so the first anchor serves for any
    // trace.
    return TimeOf(mapToValue(chartPoint, Anchors[0]).x());
}

QLineSeries* TTrendChart::NewPiece(TTrace trace)
{
    const size_t i = Index(trace);
    auto* piece = new QLineSeries(this);
    // The pen is the anchor's, and visibility follows the trace's shown state, so a new piece of a
    // hidden trace stays hidden.
    piece->setPen(Anchors[i]->pen());
    addSeries(piece);
    piece->attachAxis(Time);
    piece->attachAxis(Axes[i]);
    piece->setVisible(IsShown[i]);
    HideMarker(this, piece);
    Pieces[i].push_back(piece);
    return piece;
}

void TTrendChart::AppendPoints(const TTrendModel& model, size_t from)
{
    const auto& points = model.Points();
    for (const TTrace trace : AllTraces) {
        auto& pieces = Pieces[Index(trace)];
        QLineSeries* piece = pieces.empty() ? nullptr : pieces.back();
        // The points of the last piece are copied, extended and written back, so the line goes on
        // in that piece.
        QList<QPointF> line = piece ? piece->points() : QList<QPointF>();
        bool changed = false;
        for (size_t k = from; k < points.size(); ++k) {
            const TTrendPoint& point = points[k];
            // A point joins only if the model says so and there is a line to go on from; after
            // ClearPieces the first point starts a new piece.
            const bool joined = point.Joined && !line.isEmpty();
            // Example: once the current piece holds PiecePoints points, the next joined point
            // opens a new piece whose first point repeats the last one, so the line stays
            // unbroken; TracePoints removes that repeat.
            if (!joined || line.size() >= PiecePoints) {
                // The new points of a piece go in with one replace: one redraw of it.
                if (changed)
                    piece->replace(line);
                const QPointF last = line.isEmpty() ? QPointF() : line.constLast();
                piece = NewPiece(trace);
                line.clear();
                // A piece that goes on from another starts where that one ends.
                if (joined)
                    line.append(last);
            }
            line.append(QPointF(XOf(point.Sample.Steady), TraceValue(point.Sample.Live, trace)));
            changed = true;
        }
        if (changed)
            piece->replace(line);
    }
}

void TTrendChart::DropPiecesBefore(qreal x)
{
    for (auto& pieces : Pieces)
        while (!pieces.empty() && (pieces.front()->count() == 0 || pieces.front()->at(pieces.front()->count() - 1).x() < x)) {
            removeSeries(pieces.front());
            delete pieces.front();
            pieces.pop_front();
        }
}

void TTrendChart::ClearPieces()
{
    // Every last x is below infinity, so every piece goes.
    DropPiecesBefore(std::numeric_limits<qreal>::infinity());
}

void TTrendChart::ApplyRanges(const TTrendModel& model)
{
    for (const TTrace trace : AllTraces) {
        const TValueRange range = model.Range(trace);
        QValueAxis* axis = Axes[Index(trace)];
        // Unchanged axes are skipped, so they are not redrawn.
        if (axis->min() == range.Min && axis->max() == range.Max && axis->tickCount() == range.Ticks())
            continue;
        axis->setRange(range.Min, range.Max);
        axis->setTickCount(range.Ticks());
        axis->setLabelFormat(LabelFormat(range.Step));
    }
}

void TTrendChart::Apply(const TTrendModel& model, const TTrendChange& change)
{
    // The axes first: a piece drawn before its axis moves would be drawn twice.
    ApplyRanges(model);
    if (change.AxisMoved || change.Rebuilt) {
        TSteadyTime end = model.AxisEndTime();
        // Before any sample the axis end is the default time point; the empty chart then ends at
        // the present moment.
        if (model.Points().empty() && end == TSteadyTime())
            end = std::chrono::steady_clock::now();
        const qreal endX = XOf(end);
        const qreal startX = XOf(end - model.Span());
        // TracePoints cuts off the points left of this.
        ShownFrom = startX;
        // floor and ceil widen to whole milliseconds, so both ends stay inside the axis.
        Time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(startX))),
                       QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(endX))));
        // After a rebuild every point comes again in Added, so all old pieces go.
        if (change.Rebuilt)
            ClearPieces();
        else
            DropPiecesBefore(startX);
    }
    // The added points are the newest at the end; example: 40 held and 3 added appends from index
    // 37.
    if (change.Added > 0)
        AppendPoints(model, model.Points().size() - change.Added);
}

void TTrendChart::SetShown(TTrace trace, bool shown)
{
    const size_t i = Index(trace);
    IsShown[i] = shown;
    Axes[i]->setVisible(shown);
    Anchors[i]->setVisible(shown);
    for (QLineSeries* piece : Pieces[i]) {
        piece->setVisible(shown);
        // Changing a piece's visibility can bring its legend marker back, so it is hidden again.
        HideMarker(this, piece);
    }
    // A hidden line keeps its legend entry, greyed, to switch it on again.
    for (QLegendMarker* marker : legend()->markers(Anchors[i])) {
        marker->setVisible(true);
        QColor text = legend()->labelColor();
        text.setAlphaF(shown ? 1.0 : 0.4);
        marker->setLabelBrush(text);
        QColor box = Colours[i];
        box.setAlphaF(shown ? 1.0 : 0.25);
        marker->setBrush(box);
    }
}

QList<QPointF> TTrendChart::TracePoints(TTrace trace, std::vector<qsizetype>* breaks) const
{
    QList<QPointF> all;
    std::vector<qsizetype> starts;
    for (const QLineSeries* piece : Pieces[Index(trace)]) {
        // Pieces are taken oldest first, in the order AppendPoints made them.
        QList<QPointF> line = piece->points();
        // A piece that goes on from the one before repeats its last point.
        if (!all.isEmpty() && !line.isEmpty() && line.constFirst() == all.constLast())
            line.removeFirst();
        else if (!all.isEmpty())
            starts.push_back(all.size());
        all.append(line);
    }
    // What lies left of the time axis is no longer shown.
    const qsizetype hidden = std::lower_bound(all.cbegin(), all.cend(), ShownFrom, [](const QPointF& p, qreal x) {
                                 return p.x() < x;
                             }) - all.cbegin();
    all.remove(0, hidden);
    // The break indices are shifted by the points cut off; a break at or before the cut has
    // nothing before it. Example: starts 5 and 20 with 8 points cut give one break at 12.
    if (breaks)
        for (const qsizetype start : starts)
            if (start > hidden)
                breaks->push_back(start - hidden);
    return all;
}
