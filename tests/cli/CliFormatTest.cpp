#include "cli/CliFormat.h"
#include "cli/CliStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(CliFormat, JsonStringsEscapeWhatWouldBreakTheObject)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\path", "\"C:\\\\path\""},
        {"line\nnext\ttab\r", "\"line\\nnext\\ttab\\r\""},
        {std::string("nul\0bell\a", 9), "\"nul\\u0000bell\\u0007\""},
        {"40\xC2\xB0" "C \xE2\x82\xAC", "\"40\xC2\xB0" "C \xE2\x82\xAC\""},  // valid UTF-8 stays
        {"bad \xB0 byte", "\"bad \xEF\xBF\xBD byte\""},                     // a lone Latin-1 byte
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& [text, json] : cases)
        EXPECT_EQ(JsonString(text), json) << text;
    EXPECT_EQ(TJsonObject().Add("a", "x").Add("n", int32_t{-3}).Add("b", true).AddRaw("o", "{}").Text(),
              "{\"a\":\"x\",\"n\":-3,\"b\":true,\"o\":{}}");
}

TEST(CliFormat, NumbersAndTimesHaveOneFixedForm)
{
    EXPECT_EQ(Hundredths(1234), "12.34");
    EXPECT_EQ(Hundredths(5), "0.05");
    EXPECT_EQ(Hundredths(-5), "-0.05");
    EXPECT_EQ(Hundredths(-1234), "-12.34");
    EXPECT_EQ(Hundredths(INT32_MIN), "-21474836.48");
    using std::chrono::milliseconds;
    using std::chrono::system_clock;
    EXPECT_EQ(IsoTime(system_clock::time_point(milliseconds(0))), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(IsoTime(system_clock::time_point(milliseconds(1234567890123))), "2009-02-13T23:31:30.123Z");
    EXPECT_EQ(IsoTime(system_clock::time_point(milliseconds(-1))), "1969-12-31T23:59:59.999Z");
}

TEST(CliFormat, CsvRowMatchesItsHeader)
{
    const TStatusReading r {
        .Time = std::chrono::system_clock::time_point(std::chrono::milliseconds(0)),
        .Live = {.SupplyVoltage = 2400, .MotorCurrent = -7, .MotorSpeed = 3000, .ActualPower = 50, .Position = -12,
                 .StatusBits = 0x10 | 0x200,  // command FWD lamp, REV limit lamp
                 .Unlocked = true},
    };
    EXPECT_EQ(CsvHeader(), "time,supply_v,current_a,speed_rpm,power_pct,position,status_bits,"
                           "cmd_fwd,cmd_mid,cmd_rev,limit_fwd,limit_mid,limit_rev,unlocked,param_lock");
    EXPECT_EQ(CsvRow(r), "1970-01-01T00:00:00.000Z,24.00,-0.07,3000,50,-12,528,1,0,0,0,0,1,1,0");
}

}  // namespace
