#include "sim/SimTypes.h"

#include "protocol/PasswordRules.h"

#include <algorithm>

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

bool IsSimPortName(std::string_view name)
{
    if (name.size() < 4 || name.size() > 6 || name.substr(0, 3) != "COM")
        return false;
    int number = 0;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number >= 1;
}

bool IsValidSimPassword(std::string_view password)
{
    return !password.empty() && password.size() <= static_cast<size_t>(PasswordMaxLength) &&
           std::all_of(password.begin(), password.end(), [](char c) { return c > ' ' && c < 127; });
}

std::string SimPasswordRule()
{
    return "1 to " + std::to_string(PasswordMaxLength) + " printable characters without blanks";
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
