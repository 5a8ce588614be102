/*
 * Checks the fixed text forms used for CSV recording. Hundredths turns a count of hundredths into
 * a decimal with two places, and IsoTime writes UTC time with milliseconds. CsvField quotes only
 * the fields that would break a line, and a status row stays the same under any C locale.
 */
#include "recording/CsvLine.h"
#include "recording/LocaleFreeText.h"
#include "recording/StatusCsv.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(StatusCsv, NumbersAndTimesHaveOneFixedForm)
{
    // A value below 100 still gets a leading 0, with the sign in front: -5 gives -0.05.
    EXPECT_EQ(Hundredths(1234), "12.34");
    EXPECT_EQ(Hundredths(5), "0.05");
    EXPECT_EQ(Hundredths(-5), "-0.05");
    EXPECT_EQ(Hundredths(-1234), "-12.34");
    // INT32_MIN cannot be negated within int32_t, yet its full magnitude 2147483648 must come out
    // as 21474836.48.
    EXPECT_EQ(Hundredths(INT32_MIN), "-21474836.48");
    using std::chrono::milliseconds;
    using std::chrono::system_clock;
    EXPECT_EQ(IsoTime(system_clock::time_point(milliseconds(0))), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(IsoTime(system_clock::time_point(milliseconds(1234567890123))), "2009-02-13T23:31:30.123Z");
    // One millisecond before the epoch gives the previous second with .999; the time is not
    // rounded toward zero.
    EXPECT_EQ(IsoTime(system_clock::time_point(milliseconds(-1))), "1969-12-31T23:59:59.999Z");
}

TEST(StatusCsv, FieldsAreQuotedWhereTheyWouldBreakTheLine)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"12.50", "12.50"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" padded ", "\" padded \""},
        {"\x1b[2J", "\x1b[2J"},  // a spreadsheet shows it; only what breaks the line is quoted
    };
    // Fields with a comma, a quote, a newline, a carriage return, or a leading or trailing space
    // are quoted, and inner quotes are doubled.
    for (const auto& [field, quoted] : cases)
        EXPECT_EQ(CsvField(field), quoted) << field;
    // CsvLine joins fields with commas and ends with a newline, so an empty last field leaves a
    // trailing comma.
    EXPECT_EQ(CsvLine({"a", "b,c", ""}), "a,\"b,c\",\n");
}

TEST(StatusCsv, RowMatchesItsHeaderInEveryLocale)
{
    // A German locale would write decimal commas, and split every number in two, if any
    // part of the row used the locale.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    TStatusSample sample;
    sample.Time = std::chrono::system_clock::time_point(std::chrono::milliseconds(0));
    sample.Live = {.SupplyVoltage = 2400, .MotorCurrent = -7, .MotorSpeed = 3000, .ActualPower = 50, .Position = -12,
                   .StatusBits = 0x10 | 0x200,  // command FWD lamp, REV limit lamp
                   .Unlocked = true, .ParamLock = 1234567};
    const std::string header = StatusCsvHeader();
    // Header and row are both built while de_DE may be active, and "C" is restored before any
    // check.
    const std::string row = StatusCsvRow(sample);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(header, "time,supply_v,current_a,speed_rpm,power_pct,position,status_bits,"
                      "cmd_fwd,cmd_mid,cmd_rev,limit_fwd,limit_mid,limit_rev,unlocked,param_lock\n");
    // Supply 2400 and current -7 are hundredths, so they become 24.00 and -0.07. The status bits
    // 0x10 | 0x200 give 528, which sets cmd_fwd and limit_rev to 1.
    EXPECT_EQ(row, "1970-01-01T00:00:00.000Z,24.00,-0.07,3000,50,-12,528,1,0,0,0,0,1,1,1234567\n")
        << (german ? "with de_DE" : "without de_DE");
}

}  // namespace
