/*
 * Formats one status sample as a sentence or as a JSON object, decoding the lamp bits of
 * StatusBits into names. CommandLamps and LimitLamps share Lamps and differ only in the three
 * masks they pass.
 */
#include "cli/CliStatus.h"

#include "cli/CliFormat.h"
#include "protocol/Protocol.h"

namespace {

using P = TDRV_Protocol;

std::string Lamps(uint32_t bits, uint32_t fwd, uint32_t mid, uint32_t rev)
{
    std::string text;
    // Names are joined in the fixed order FWD, MID, REV with single spaces. Bits matching the FWD
    // and REV masks give "FWD REV", and no matching bit gives "-".
    for (const auto& [bit, name] : {std::pair{fwd, "FWD"}, std::pair{mid, "MID"}, std::pair{rev, "REV"}})
        if (bits & bit)
            text += (text.empty() ? "" : " ") + std::string(name);
    return text.empty() ? "-" : text;
}

}  // namespace

std::string CommandLamps(uint32_t statusBits)
{
    return Lamps(statusBits, P::CommandFwdLamp, P::CommandMidLamp, P::CommandRevLamp);
}

std::string LimitLamps(uint32_t statusBits)
{
    return Lamps(statusBits, P::LimitFwdLamp, P::LimitMidLamp, P::LimitRevLamp);
}

std::string ReadingText(const TStatusSample& r)
{
    const TLiveStatus& s = r.Live;
    return "supply " + Hundredths(s.SupplyVoltage) + " V, current " + Hundredths(s.MotorCurrent) + " A, speed "
        + Decimal(s.MotorSpeed) + " rpm, power " + Decimal(s.ActualPower) + " %, position " + Decimal(s.Position)
        + ", command " + CommandLamps(s.StatusBits) + ", limit " + LimitLamps(s.StatusBits) + ", "
        + (s.Unlocked ? "unlocked" : "locked") + (s.ParamLock != 0 ? ", parameter lock " + Decimal(s.ParamLock) : "");
}

std::string ReadingJson(const std::string& port, const TStatusSample& r)
{
    const TLiveStatus& s = r.Live;
    TJsonObject json;
    json.Add("port", port)
        .Add("time", IsoTime(r.Time))
        .AddRaw("supply_v", Hundredths(s.SupplyVoltage))
        .AddRaw("current_a", Hundredths(s.MotorCurrent))
        .Add("speed_rpm", s.MotorSpeed)
        .Add("power_pct", s.ActualPower)
        .Add("position", s.Position)
        .Add("status_bits", s.StatusBits)
        .Add("command", CommandLamps(s.StatusBits))
        .Add("limit", LimitLamps(s.StatusBits))
        .Add("unlocked", s.Unlocked)
        .Add("param_lock", s.ParamLock);
    return json.Text();
}
