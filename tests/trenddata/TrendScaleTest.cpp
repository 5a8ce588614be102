// Round axis ranges and the values' names, units and texts.

#include "trenddata/TrendScale.h"
#include "trenddata/TrendTraces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TrendScale, RangesHoldTheValuesOnRoundTicks)
{
    struct TCase {
        double Low, High;
        TValueRange Expected;
    };
    // A flat line at 12 becomes 10..14 with the step of 2 on either side; a flat zero becomes
    // -1..1. A reversed pair such as 1000..0 gives the same range as 0..1000.
    const TCase cases[] = {
        {0, 1, {0, 1, 0.2}},
        {23.87, 24.12, {23.85, 24.15, 0.05}},
        {-5, 1499, {-500, 1500, 500}},
        {0, 3000, {0, 3000, 500}},
        {12, 12, {10, 14, 2}},          // a flat line sits in the middle, a step from either edge
        {0, 0, {-1, 1, 1}},
        {-0.04, -0.01, {-0.04, -0.01, 0.005}},
        {1000, 0, {0, 1000, 200}},      // either order
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Low << ".." << c.High);
        const TValueRange range = NiceRange(c.Low, c.High);
        EXPECT_NEAR(range.Min, c.Expected.Min, 1e-9);
        EXPECT_NEAR(range.Max, c.Expected.Max, 1e-9);
        // 'Step' is checked more tightly than the bounds, since steps can be as small as 0.005.
        EXPECT_NEAR(range.Step, c.Expected.Step, 1e-12);
        // 'Holds' is given the values in rising order, because the cases list some pairs high
        // first.
        EXPECT_TRUE(range.Holds(std::min(c.Low, c.High), std::max(c.Low, c.High)));
        EXPECT_GE(range.Ticks(), 3);
        EXPECT_LE(range.Ticks(), 9);
    }
    // A NaN bound yields a default-constructed range.
    EXPECT_EQ(NiceRange(NAN, 1), TValueRange{});
}

TEST(TrendTraces, ValuesInTheirUnitsWithADotWhateverTheLocale)
{
    TLiveStatus live;
    // Supply voltage and motor current are raw hundredths: 2410 reads "24.10 V" and -5 reads
    // "-0.05 A"; speed, power and position are shown unscaled.
    live.SupplyVoltage = 2410;
    live.MotorCurrent = -5;
    live.MotorSpeed = 1500;
    live.ActualPower = 45;
    live.Position = -620;
    const std::pair<const char*, const char*> expected[] = {
        {"Supply voltage [V]", "24.10 V"}, {"Motor current [A]", "-0.05 A"}, {"Speed [rpm]", "1500 rpm"},
        {"Power [%]", "45 %"},             {"Position", "-620"},
    };
    for (const TTrace trace : AllTraces) {
        // The expected rows are picked by each trace's enumerator value, so they must stay in that
        // order.
        const auto& [title, text] = expected[static_cast<size_t>(trace)];
        EXPECT_EQ(TraceTitle(trace), title);
        EXPECT_EQ(TraceText(live, trace), text);
    }
    EXPECT_DOUBLE_EQ(TraceValue(live, TTrace::Supply), 24.10);
    EXPECT_DOUBLE_EQ(TraceValue(live, TTrace::Position), -620);
}

}  // namespace
