/*
 * Keeps the trend's points in a deque, oldest first, fed from a status stream by sequence number.
 * Update appends the samples after LastSeen, pushes the axis end one step past any sample that
 * reaches it, drops points older than the axis start and reports the counts in a TTrendChange.
 * Rebuild throws everything away and refills from all the stream still holds. While paused Update
 * does nothing until Resume or SetSpan rebuilds. The automatic ranges are recomputed after points
 * were added and are replaced only when they no longer fit or are far too wide.
 */
#include "trenddata/TrendModel.h"

#include "recording/StatusCsv.h"

#include <algorithm>
#include <limits>

bool LineJoins(const TStatusSample& before, const TStatusSample& after)
{
    // Example: a sample with Sequence 7 followed by one with Sequence 8, the same Connection and
    // Missed 0 joins; Sequence 9 after 7, or a nonzero Missed on after, leaves a gap.
    return after.Sequence == before.Sequence + 1 && after.Connection == before.Connection && after.Missed == 0;
}

TTrendModel::TTrendModel(std::chrono::milliseconds span) : SpanLength(span)
{
    // Gives the automatic ranges their empty-trend value, NiceRange(0, 1), before any sample
    // comes.
    UpdateAutoRanges();
}

void TTrendModel::Append(const TStatusSample& sample)
{
    // Joined is settled once, on arrival, against the point held before it; the first point held
    // has nothing to join.
    const bool joined = !Held.empty() && LineJoins(Held.back().Sample, sample);
    Held.push_back({sample, joined});
    // The next After call starts past the newest appended sample.
    LastSeen = sample.Sequence;
}

void TTrendModel::DropBefore(TSteadyTime start, TTrendChange& change)
{
    // Pops from the front until the oldest held point is at or after start.
    while (!Held.empty() && Held.front().Sample.Steady < start) {
        Held.pop_front();
        ++change.Dropped;
    }
}

TTrendChange TTrendModel::Update(const TStatusStream& stream)
{
    TTrendChange change;
    // LastSeen stays put while paused, so nothing is taken from the stream.
    if (IsPaused)
        return change;
    const std::vector<TStatusSample> fresh = stream.After(LastSeen);
    // With the default 60 s span, a step is 3 s.
    const auto step = SpanLength / AxisStepsPerSpan;
    for (const TStatusSample& sample : fresh) {
        Append(sample);
        ++change.Added;
        // Held.size() == 1 means this sample is the first point. Example: axis end at 63 s and a
        // sample at 63.5 s moves the end to 66.5 s and the start to 6.5 s.
        if (Held.size() == 1 || sample.Steady > AxisEnd) {
            AxisEnd = sample.Steady + step;
            change.AxisMoved = true;
        }
    }
    DropBefore(AxisStart(), change);
    // A point appended and dropped in one update was never drawn: it is in neither count.
    const size_t before = Held.size() + change.Dropped - change.Added;
    if (change.Dropped > before) {
        change.Added -= change.Dropped - before;
        change.Dropped = before;
    }
    // The ranges are recomputed only when new points stayed.
    if (change.Added > 0)
        UpdateAutoRanges();
    return change;
}

TTrendChange TTrendModel::Rebuild(const TStatusStream& stream)
{
    TTrendChange change;
    change.Rebuilt = true;
    change.AxisMoved = true;
    // Everything is taken again from sequence 0; LastSeen becomes the stream's last sequence, so
    // the next Update starts after it.
    Held.clear();
    const std::vector<TStatusSample> all = stream.After(0);
    LastSeen = stream.LastSequence();
    if (!all.empty()) {
        // The axis ends one step past the newest sample, and only samples from its start on are
        // kept.
        AxisEnd = all.back().Steady + SpanLength / AxisStepsPerSpan;
        const TSteadyTime start = AxisStart();
        for (const TStatusSample& sample : all)
            if (sample.Steady >= start)
                Append(sample);
        // The point this one followed lies outside the span, so no line runs into it.
        if (!Held.empty())
            Held.front().Joined = false;
    }
    // Every held point counts as added; Rebuilt tells the window to discard what it drew.
    change.Added = Held.size();
    UpdateAutoRanges();
    return change;
}

TTrendChange TTrendModel::SetSpan(std::chrono::milliseconds span, const TStatusStream& stream)
{
    SpanLength = span;
    IsPaused = false;
    return Rebuild(stream);
}

TTrendChange TTrendModel::Resume(const TStatusStream& stream)
{
    IsPaused = false;
    return Rebuild(stream);
}

void TTrendModel::FixRange(TTrace trace, std::optional<TValueRange> range)
{
    // nullopt returns the trace to its automatic range.
    FixedRanges[static_cast<size_t>(trace)] = range;
}

TValueRange TTrendModel::Range(TTrace trace) const
{
    const size_t index = static_cast<size_t>(trace);
    // Automatic ranges keep being updated while a range is fixed, so clearing the fixed range
    // brings back the current automatic one.
    return FixedRanges[index] ? *FixedRanges[index] : AutoRanges[index];
}

void TTrendModel::UpdateAutoRanges()
{
    for (const TTrace trace : AllTraces) {
        TValueRange& range = AutoRanges[static_cast<size_t>(trace)];
        if (Held.empty()) {
            // An empty trend gets the same default range for every trace.
            range = NiceRange(0, 1);
            continue;
        }
        double low = std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::lowest();
        for (const TTrendPoint& point : Held) {
            const double value = TraceValue(point.Sample.Live, trace);
            low = std::min(low, value);
            high = std::max(high, value);
        }
        // Example: for values 22..24 the nice range is 22..24, width 2; a held range 21..25 (width
        // 4) stays, while 20..26 (width 6) is replaced.
        const TValueRange nice = NiceRange(low, high);
        // Each change of a range redraws the trace, so a range that still holds the values
        // and is not more than twice as wide as needed stays.
        if (!range.Holds(low, high) || (nice.Max - nice.Min) * 2 < range.Max - range.Min)
            range = nice;
    }
}

const TTrendPoint* TTrendModel::Nearest(TSteadyTime time, std::chrono::milliseconds tolerance) const
{
    // Needs Held ordered by time; finds the first point at or after time.
    const auto after = std::lower_bound(Held.begin(), Held.end(), time, [](const TTrendPoint& point, TSteadyTime t) {
        return point.Sample.Steady < t;
    });
    const TTrendPoint* best = nullptr;
    auto distance = [time](const TTrendPoint& point) {
        return point.Sample.Steady > time ? point.Sample.Steady - time : time - point.Sample.Steady;
    };
    if (after != Held.end())
        best = &*after;
    if (after != Held.begin()) {
        const TTrendPoint& before = *std::prev(after);
        // Between two points that a gap parts, the nearer one is shown only when close.
        if (!best || distance(before) <= distance(*best))
            best = &before;
    }
    // Example: points at 10 s and 14 s, time 11.5 s, tolerance 1 s: the point at 10 s is nearer,
    // but 1.5 s is beyond the tolerance, so nothing is returned. On equal distances the earlier
    // point wins.
    if (!best || distance(*best) > tolerance)
        return nullptr;
    return best;
}

std::string TTrendModel::Csv() const
{
    // An empty trend yields only the header.
    std::string text = StatusCsvHeader();
    for (const TTrendPoint& point : Held)
        text += StatusCsvRow(point.Sample);
    return text;
}
