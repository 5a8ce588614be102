#pragma once
// The trend window's data: the answered status polls of its time span, where their line
// breaks, where the time axis stands, and the ranges of the value axes. The window only
// draws what this holds, and takes from it what changed since it last drew.

#include "protocol/StatusStream.h"
#include "trenddata/TrendScale.h"
#include "trenddata/TrendTraces.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

using TSteadyTime = std::chrono::steady_clock::time_point;

// One answered status poll in the trend.
struct TTrendPoint {
    TStatusSample Sample;
    bool Joined = false;  // a line runs to it from the point before; false after a gap
};

// A line may run from before to after only when after is the next answered poll of the
// same connection and no status poll failed between them. A connection that ended, a lost
// link and a failed poll all leave a gap.
bool LineJoins(const TStatusSample& before, const TStatusSample& after);

// What an update changed, for the window to draw no more than that.
struct TTrendChange {
    bool Rebuilt = false;   // every point may be new: draw them all anew
    size_t Added = 0;       // points appended at the end
    size_t Dropped = 0;     // points that left the span at the front
    bool AxisMoved = false; // the time axis moved on
};

class TTrendModel {
public:
    // The time axis ends this share of the span after the newest point and moves on by
    // that much when a point reaches its end, so that the axis, and with it every point's
    // place on the screen, changes only now and then.
    static constexpr int AxisStepsPerSpan = 20;

    explicit TTrendModel(std::chrono::milliseconds span = std::chrono::seconds(60));

    std::chrono::milliseconds Span() const { return SpanLength; }
    // Takes the samples the stream published since the last look, drops those that left
    // the span and moves the time axis on. Nothing changes while paused.
    TTrendChange Update(const TStatusStream& stream);
    // Shows the newest span of what the stream still holds, the newest point at the end.
    TTrendChange Rebuild(const TStatusStream& stream);
    // A new span shows the newest points, so it also ends a pause.
    TTrendChange SetSpan(std::chrono::milliseconds span, const TStatusStream& stream);
    // A paused trend keeps its points while the stream goes on; resuming jumps to the newest.
    void Pause() { IsPaused = true; }
    TTrendChange Resume(const TStatusStream& stream);
    bool Paused() const { return IsPaused; }

    // The points in the span, oldest first.
    const std::deque<TTrendPoint>& Points() const { return Held; }
    // The time axis; both are the default time point while no sample came yet.
    TSteadyTime AxisStart() const { return AxisEnd - SpanLength; }
    TSteadyTime AxisEndTime() const { return AxisEnd; }

    // A value axis: fixed by the user, or round figures around the values in the span that
    // change only when the values leave it or fill less than half of it.
    TValueRange Range(TTrace trace) const;
    void FixRange(TTrace trace, std::optional<TValueRange> range);
    bool Fixed(TTrace trace) const { return FixedRanges[static_cast<size_t>(trace)].has_value(); }

    // The point nearest to time, if one lies within tolerance of it.
    const TTrendPoint* Nearest(TSteadyTime time, std::chrono::milliseconds tolerance) const;

    // The points in the span as the recording writes them: header and one row each.
    std::string Csv() const;

private:
    void Append(const TStatusSample& sample);
    void DropBefore(TSteadyTime start, TTrendChange& change);
    void UpdateAutoRanges();

    std::chrono::milliseconds SpanLength;
    std::deque<TTrendPoint> Held;
    TSteadyTime AxisEnd {};
    uint64_t LastSeen = 0;  // sequence number of the last sample taken from the stream
    bool IsPaused = false;
    std::array<std::optional<TValueRange>, TraceCount> FixedRanges;
    std::array<TValueRange, TraceCount> AutoRanges;
};
