#include "sim/SimTypes.h"

namespace {

constexpr std::array<const char*, SimFaultCount> FaultNames = {
    "no-reply", "bad-checksum", "missing-field", "trailing-bytes", "late-reply", "split-reply", "unplug",
};

}  // namespace

const char* SimFaultName(TSimFault fault)
{
    return FaultNames[static_cast<size_t>(fault)];
}

std::optional<TSimFault> SimFaultFromName(std::string_view name)
{
    for (size_t i = 0; i < FaultNames.size(); ++i)
        if (name == FaultNames[i])
            return static_cast<TSimFault>(i);
    return std::nullopt;
}

TParameterSet DefaultSimParameters()
{
    TParameterSet p;
    p.RampUp = 800;
    p.Speed = 3000;
    p.MinPower = 20;
    p.MaxPower = 80;
    p.Hall = 2;
    p.Mode = 1;
    p.Polarity = 0;
    p.Current = 2500;
    p.CurrentTimout = 300;
    p.PosFW = 1000;
    p.PosMID = 500;
    p.PosREV = 0;
    p.CanAddr = 1;
    p.MotorTimeout = 10000;
    p.MiddleBehaviour = 1;
    return p;
}
