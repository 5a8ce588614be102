#include "cli/CliStatus.h"

#include "cli/CliFormat.h"
#include "protocol/Protocol.h"

namespace {

using P = TDRV_Protocol;

std::string Lamps(uint32_t bits, uint32_t fwd, uint32_t mid, uint32_t rev)
{
    std::string text;
    for (const auto& [bit, name] : {std::pair{fwd, "FWD"}, std::pair{mid, "MID"}, std::pair{rev, "REV"}})
        if (bits & bit)
            text += (text.empty() ? "" : " ") + std::string(name);
    return text.empty() ? "-" : text;
}

const char* Bit(uint32_t bits, uint32_t bit)
{
    return (bits & bit) ? "1" : "0";
}

}  // namespace

TStatusReading TakeReading(const TDRV_Protocol& board)
{
    TStatusReading r;
    r.Time = std::chrono::system_clock::now();
    r.SupplyVoltage = board.SupplyVoltage;
    r.MotorCurrent = board.MotorCurrent;
    r.MotorSpeed = board.MotorSpeed;
    r.ActualPower = board.ActualPower;
    r.Position = board.Position;
    r.StatusBits = board.StatusBits;
    r.Unlocked = board.Unlocked;
    r.ParamLock = board.ParamLock;
    return r;
}

std::string CommandLamps(uint32_t statusBits)
{
    return Lamps(statusBits, P::CommandFwdLamp, P::CommandMidLamp, P::CommandRevLamp);
}

std::string LimitLamps(uint32_t statusBits)
{
    return Lamps(statusBits, P::LimitFwdLamp, P::LimitMidLamp, P::LimitRevLamp);
}

std::string ReadingText(const TStatusReading& r)
{
    return "supply " + Hundredths(r.SupplyVoltage) + " V, current " + Hundredths(r.MotorCurrent) + " A, speed "
        + Decimal(r.MotorSpeed) + " rpm, power " + Decimal(r.ActualPower) + " %, position " + Decimal(r.Position)
        + ", command " + CommandLamps(r.StatusBits) + ", limit " + LimitLamps(r.StatusBits) + ", "
        + (r.Unlocked ? "unlocked" : "locked") + (r.ParamLock != 0 ? ", parameter lock " + Decimal(r.ParamLock) : "");
}

std::string ReadingJson(const std::string& port, const TStatusReading& r)
{
    TJsonObject json;
    json.Add("port", port)
        .Add("time", IsoTime(r.Time))
        .AddRaw("supply_v", Hundredths(r.SupplyVoltage))
        .AddRaw("current_a", Hundredths(r.MotorCurrent))
        .Add("speed_rpm", r.MotorSpeed)
        .Add("power_pct", r.ActualPower)
        .Add("position", r.Position)
        .Add("status_bits", r.StatusBits)
        .Add("command", CommandLamps(r.StatusBits))
        .Add("limit", LimitLamps(r.StatusBits))
        .Add("unlocked", r.Unlocked)
        .Add("param_lock", r.ParamLock);
    return json.Text();
}

std::string CsvHeader()
{
    return "time,supply_v,current_a,speed_rpm,power_pct,position,status_bits,"
           "cmd_fwd,cmd_mid,cmd_rev,limit_fwd,limit_mid,limit_rev,unlocked,param_lock";
}

std::string CsvRow(const TStatusReading& r)
{
    const uint32_t b = r.StatusBits;
    std::string row = IsoTime(r.Time);
    for (const std::string& field : {Hundredths(r.SupplyVoltage), Hundredths(r.MotorCurrent), Decimal(r.MotorSpeed),
                                     Decimal(r.ActualPower), Decimal(r.Position), Decimal(b)})
        row += "," + field;
    for (const uint32_t bit : {P::CommandFwdLamp, P::CommandMidLamp, P::CommandRevLamp, P::LimitFwdLamp,
                               P::LimitMidLamp, P::LimitRevLamp})
        row += std::string(",") + Bit(b, bit);
    row += std::string(",") + (r.Unlocked ? "1" : "0") + "," + Decimal(r.ParamLock);
    return row;
}
