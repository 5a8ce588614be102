/*
 * Turns a status sample into CSV fields in the header's column order: the time, the scaled values,
 * the raw status bits, one 0 or 1 per lamp bit, then the lock fields.
 */
#include "recording/StatusCsv.h"

#include "protocol/Protocol.h"
#include "recording/CsvLine.h"
#include "recording/LocaleFreeText.h"

namespace {

using P = TDRV_Protocol;

// The status bits of the lamps, in the order of their columns.
constexpr uint32_t LampColumns[] = {P::CommandFwdLamp, P::CommandMidLamp, P::CommandRevLamp,
                                    P::LimitFwdLamp, P::LimitMidLamp, P::LimitRevLamp};

}  // namespace

std::string StatusCsvHeader()
{
    // These fifteen names must stay in the order in which StatusCsvRow pushes its fields.
    return CsvLine({"time", "supply_v", "current_a", "speed_rpm", "power_pct", "position", "status_bits", "cmd_fwd",
                    "cmd_mid", "cmd_rev", "limit_fwd", "limit_mid", "limit_rev", "unlocked", "param_lock"});
}

std::string StatusCsvRow(const TStatusSample& sample)
{
    const TLiveStatus& s = sample.Live;
    std::vector<std::string> fields = {IsoTime(sample.Time), Hundredths(s.SupplyVoltage), Hundredths(s.MotorCurrent),
                                       Decimal(s.MotorSpeed), Decimal(s.ActualPower), Decimal(s.Position),
                                       Decimal(s.StatusBits)};
    // LampColumns follows the six lamp columns of the header; a lamp is 1 when any of its bits is
    // set in StatusBits.
    for (const uint32_t lamp : LampColumns)
        fields.push_back((s.StatusBits & lamp) ? "1" : "0");
    fields.push_back(s.Unlocked ? "1" : "0");
    fields.push_back(Decimal(s.ParamLock));
    return CsvLine(fields);
}
