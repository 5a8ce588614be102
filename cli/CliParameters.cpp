/*
 * Renders the parameter set and the board's lifetime counters as aligned text columns or as one
 * JSON object. The parameter functions walk ParameterTable and read each value through its member
 * pointer. The counter functions walk the local Counters table and load each atomic field of
 * TDRV_Protocol once. In both cases the order of the table is the order of the output.
 */
#include "cli/CliParameters.h"

#include "cli/CliFormat.h"
#include "protocol/Protocol.h"

#include <atomic>

namespace {

std::string PadRight(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

std::string PadLeft(const std::string& text, size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

struct TCounter {
    const char* Key;
    const char* Caption;
    const char* Unit;  // null for a time in seconds, shown in hours and minutes
    // A pointer to an atomic member, so each row reads its field from any TDRV_Protocol as
    // board.*Field.
    std::atomic<int32_t> TDRV_Protocol::*Field;
};

// Row order is output order for CountersText and CountersJson alike, and the first column supplies
// the JSON keys.
constexpr TCounter Counters[] = {
    {"power_on_count", "Power-on count", "counts", &TDRV_Protocol::PowerOnCount},
    {"power_on_time_s", "Power-on time", nullptr, &TDRV_Protocol::PowerOnTime},
    {"motor_on_count", "Motor-on count", "counts", &TDRV_Protocol::MotorOnCount},
    {"motor_on_time_s", "Motor-on time", nullptr, &TDRV_Protocol::MotorOnTime},
    {"current_fault_count", "Current faults", "counts", &TDRV_Protocol::CurrentFaultCount},
    {"relay_fwd_strokes", "FWD relay", "strokes", &TDRV_Protocol::RelayFwdStrokes},
    {"relay_rev_strokes", "REV relay", "strokes", &TDRV_Protocol::RelayRevStrokes},
    {"power_fail_count", "Power failures", "counts", &TDRV_Protocol::PowerFailCount},
};

// A time in seconds as whole hours and minutes, as an operator reads a lifetime counter:
// 183600 -> "51 h 00 min".
std::string HoursMinutes(int64_t seconds)
{
    // Hours and minutes come from the magnitude, and the sign is put in front once, so -3660 gives
    // "-1 h 01 min" rather than negative minutes.
    const int64_t magnitude = seconds < 0 ? -seconds : seconds;
    std::string minutes = Decimal(magnitude / 60 % 60);
    if (minutes.size() < 2)
        minutes.insert(0, "0");
    return (seconds < 0 ? "-" : "") + Decimal(magnitude / 3600) + " h " + minutes + " min";
}

}  // namespace

const char* ModeText(int32_t mode)
{
    // Every mode other than 0, including values out of range, is reported as SemiAuto.
    return mode == 0 ? "Manual" : "SemiAuto";
}

std::string ParametersText(const TParameterSet& values)
{
    std::string text;
    for (const TParameterInfo& info : ParameterTable) {
        const int32_t value = values.*info.Field;
        std::string caption = info.Caption;
        if (info.Kind == TParameterKind::Choice) {
            // A value names an item only when it lies in 0..Max and that entry is non-null.
            // Otherwise "(none)" is shown, so the table is never indexed past its end.
            const bool known = value >= 0 && value <= info.Max && info.Items[static_cast<size_t>(value)];
            caption += std::string(": ") + (known ? info.Items[static_cast<size_t>(value)] : "(none)");
        }
        // The key is padded to 16 characters and the value right-aligned in 8. For example, key
        // "Hall" with value 2 gives "Hall", 12 spaces, 7 spaces and "2". Longer text is not cut,
        // so it shifts the rest of the line.
        text += PadRight(info.Key, 16) + PadLeft(Decimal(value), 8) + "  " + caption + "\n";
    }
    return text;
}

std::string ParametersJson(const TParameterSet& values)
{
    TJsonObject json;
    for (const TParameterInfo& info : ParameterTable)
        json.Add(info.Key, values.*info.Field);
    return json.Text();
}

std::string CountersText(const TDRV_Protocol& board)
{
    std::string text;
    for (const TCounter& counter : Counters) {
        const int32_t value = (board.*counter.Field).load();
        // A counter with a unit gets its number right-aligned in 10 columns, then the unit. A time
        // gets its hours-and-minutes string right-aligned in 17 columns, so 183600 appears as "51
        // h 00 min".
        text += PadRight(counter.Caption, 16)
            + (counter.Unit ? PadLeft(Decimal(value), 10) + " " + counter.Unit : PadLeft(HoursMinutes(value), 17))
            + "\n";
    }
    return text;
}

std::string CountersJson(const TDRV_Protocol& board)
{
    TJsonObject json;
    // The JSON keeps times as raw seconds; only the text form converts them.
    for (const TCounter& counter : Counters)
        json.Add(counter.Key, (board.*counter.Field).load());
    return json.Text();
}
