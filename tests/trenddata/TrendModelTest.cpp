// The trend's points: one per answered poll of the span, gaps where the line must break,
// a time axis that moves on in steps, pausing, ranges, the point under the mouse and the
// export, all fed from a stream of samples with given times.

#include "recording/StatusCsv.h"
#include "trenddata/TrendModel.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const TSteadyTime Start = TSteadyTime(seconds(1000));

// A stream fed as the poll thread feeds it, with the reply times chosen by the test.
class Feed {
public:
    TStatusStream Stream;
    uint64_t Connection = 1;
    milliseconds Now {0};

    // A sample every period for count polls; position counts the polls published.
    void Polls(int count, milliseconds period = milliseconds(100), uint32_t missed = 0)
    {
        for (int i = 0; i < count; ++i) {
            Now += period;
            TStatusSample sample;
            sample.Connection = Connection;
            sample.Steady = Start + Now;
            sample.Time = std::chrono::system_clock::time_point(seconds(1'700'000'000)) + Now;
            sample.Missed = i == 0 ? missed : 0;
            sample.Live.Position = static_cast<int32_t>(Stream.LastSequence() + 1);
            sample.Live.SupplyVoltage = 2400 + (i % 3);
            Stream.Publish(sample);
        }
    }
};

std::vector<uint64_t> Sequences(const TTrendModel& model)
{
    std::vector<uint64_t> numbers;
    for (const TTrendPoint& point : model.Points())
        numbers.push_back(point.Sample.Sequence);
    return numbers;
}

// What a window that draws only the changes holds after each update, by sequence number.
void ApplyChange(std::vector<uint64_t>& drawn, const TTrendModel& model, const TTrendChange& change)
{
    if (change.Rebuilt)
        drawn.clear();
    ASSERT_LE(change.Dropped, drawn.size()) << "only points drawn before can go";
    ASSERT_LE(change.Added, model.Points().size());
    drawn.erase(drawn.begin(), drawn.begin() + static_cast<long>(change.Dropped));
    const auto& points = model.Points();
    for (size_t i = points.size() - change.Added; i < points.size(); ++i)
        drawn.push_back(points[i].Sample.Sequence);
}

TEST(TrendModel, EveryAnsweredPollOfTheSpanIsOnePointAndTheChangesSayWhichOnes)
{
    Feed feed;
    TTrendModel model(seconds(10));
    std::vector<uint64_t> drawn;
    int axisMoves = 0;
    // Uneven updates, as a busy GUI thread makes them; several within one poll, too.
    for (const int burst : {1, 0, 3, 7, 1, 120, 2, 45, 0, 99, 1}) {
        feed.Polls(burst);
        const TTrendChange change = model.Update(feed.Stream);
        EXPECT_FALSE(change.Rebuilt);
        axisMoves += change.AxisMoved ? 1 : 0;
        ApplyChange(drawn, model, change);
        ASSERT_EQ(drawn, Sequences(model));
    }
    const auto& points = model.Points();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back().Sample.Sequence, feed.Stream.LastSequence()) << "the newest point is there";
    for (size_t i = 1; i < points.size(); ++i) {
        EXPECT_EQ(points[i].Sample.Sequence, points[i - 1].Sample.Sequence + 1) << "no point twice, none left out";
        EXPECT_TRUE(points[i].Joined);
    }
    // The newest point is at the right, at most a twentieth of the span from the end, and
    // everything older than the axis is gone.
    EXPECT_LE(model.AxisEndTime() - points.back().Sample.Steady, milliseconds(500));
    EXPECT_GE(points.front().Sample.Steady, model.AxisStart());
    EXPECT_LT(points.front().Sample.Steady - milliseconds(100), model.AxisStart()) << "the span is full";
    // 279 polls over 27.9 s: the axis moved on in half-second steps, not at every update.
    EXPECT_LE(axisMoves, 11);

    // A window opened late shows the same polls, its axis a step after the newest.
    TTrendModel late(seconds(10));
    late.Rebuild(feed.Stream);
    const std::vector<uint64_t> all = Sequences(model), shown = Sequences(late);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::equal(shown.rbegin(), shown.rend(), all.rbegin())) << "the newest points, each once";
    EXPECT_EQ(late.AxisEndTime(), points.back().Sample.Steady + milliseconds(500));
    EXPECT_LT(late.Points().front().Sample.Steady - milliseconds(100), late.AxisStart());
}

TEST(TrendModel, TheLineBreaksAtFailedPollsAndAtAnotherConnection)
{
    struct TCase {
        const char* Name;
        uint64_t Connection;
        uint64_t Sequence;
        uint32_t Missed;
        bool Joined;
    };
    TStatusSample before;
    before.Connection = 3;
    before.Sequence = 10;
    const TCase cases[] = {
        {"the next poll", 3, 11, 0, true},
        {"a poll failed between", 3, 11, 1, false},
        {"another connection", 4, 11, 0, false},
        {"samples never seen between", 3, 12, 0, false},
    };
    for (const TCase& c : cases) {
        TStatusSample after;
        after.Connection = c.Connection;
        after.Sequence = c.Sequence;
        after.Missed = c.Missed;
        EXPECT_EQ(LineJoins(before, after), c.Joined) << c.Name;
    }

    Feed feed;
    TTrendModel model(seconds(60));
    feed.Polls(5);
    feed.Polls(5, milliseconds(300), 2);  // two polls failed before the first of these
    feed.Connection = 2;                  // the link was lost and the board connected anew
    feed.Polls(5, milliseconds(3000));
    model.Update(feed.Stream);
    std::vector<size_t> starts;
    for (size_t i = 0; i < model.Points().size(); ++i)
        if (!model.Points()[i].Joined)
            starts.push_back(i);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 5, 10}));
}

TEST(TrendModel, PauseFreezesThePointsAndResumeJumpsToTheNewest)
{
    Feed feed;
    TTrendModel model(seconds(10));
    feed.Polls(50);
    model.Update(feed.Stream);
    const std::vector<uint64_t> frozen = Sequences(model);
    const TSteadyTime end = model.AxisEndTime();

    model.Pause();
    feed.Polls(300);  // half a minute goes by, sampled
    const TTrendChange paused = model.Update(feed.Stream);
    EXPECT_EQ(paused.Added + paused.Dropped, 0u);
    EXPECT_FALSE(paused.AxisMoved);
    EXPECT_EQ(Sequences(model), frozen);
    EXPECT_EQ(model.AxisEndTime(), end);

    const TTrendChange resumed = model.Resume(feed.Stream);
    EXPECT_TRUE(resumed.Rebuilt);
    EXPECT_FALSE(model.Paused());
    EXPECT_EQ(model.Points().back().Sample.Sequence, 350u);
    EXPECT_EQ(model.Points().size(), resumed.Added);
    // The span less the step that the axis runs ahead: 9.5 s at ten polls a second.
    EXPECT_EQ(model.Points().size(), 96u);
}

TEST(TrendModel, AutoRangesFollowTheValuesButNotEveryWiggleAndFixedRangesStay)
{
    Feed feed;
    TTrendModel model(seconds(10));
    EXPECT_EQ(model.Range(TTrace::Speed), NiceRange(0, 1)) << "before any sample";
    feed.Polls(10);
    model.Update(feed.Stream);
    const TValueRange supply = model.Range(TTrace::Supply);
    EXPECT_TRUE(supply.Holds(24.00, 24.02));
    // Positions 1..10, then up to 20: the range grows with them.
    EXPECT_TRUE(model.Range(TTrace::Position).Holds(1, 10));
    feed.Polls(10);
    model.Update(feed.Stream);
    EXPECT_TRUE(model.Range(TTrace::Position).Holds(1, 20));
    // The supply wiggles within its range: the axis stays as it is.
    EXPECT_EQ(model.Range(TTrace::Supply), supply);

    const TValueRange fixed {0, 50, 10};
    model.FixRange(TTrace::Supply, fixed);
    feed.Polls(10);
    model.Update(feed.Stream);
    EXPECT_TRUE(model.Fixed(TTrace::Supply));
    EXPECT_EQ(model.Range(TTrace::Supply), fixed);
    model.FixRange(TTrace::Supply, std::nullopt);
    EXPECT_EQ(model.Range(TTrace::Supply), supply);
}

TEST(TrendModel, TheReadoutFindsTheNearestPointOnlyWhereThereIsOne)
{
    Feed feed;
    TTrendModel model(seconds(60));
    feed.Polls(3);                         // at 100, 200, 300 ms
    feed.Polls(1, milliseconds(5000), 4);  // at 5300 ms, after a gap
    model.Update(feed.Stream);
    const milliseconds tolerance(150);
    auto nearest = [&](int ms) -> int {
        const TTrendPoint* point = model.Nearest(Start + milliseconds(ms), tolerance);
        return point ? point->Sample.Live.Position : 0;
    };
    EXPECT_EQ(nearest(0), 1);
    EXPECT_EQ(nearest(140), 1);
    EXPECT_EQ(nearest(160), 2);
    EXPECT_EQ(nearest(420), 3);
    EXPECT_EQ(nearest(2000), 0) << "inside the gap nothing is shown";
    EXPECT_EQ(nearest(5200), 4);
    EXPECT_EQ(nearest(9000), 0);
}

TEST(TrendModel, TheExportHoldsTheRowsOfThePointsInTheSpan)
{
    Feed feed;
    TTrendModel model(seconds(10));
    feed.Polls(150);
    model.Update(feed.Stream);
    std::string expected = StatusCsvHeader();
    for (const TTrendPoint& point : model.Points())
        expected += StatusCsvRow(point.Sample);
    EXPECT_EQ(model.Csv(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), static_cast<long>(model.Points().size()) + 1);
    EXPECT_EQ(TTrendModel(seconds(10)).Csv(), StatusCsvHeader()) << "nothing to export: the header alone";
}

}  // namespace
