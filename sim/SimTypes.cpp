/*
 * Implements the helpers declared next to the virtual board's types. It maps fault names to faults
 * and back, checks port names and passwords, states the password rule in words and builds a fresh
 * board's parameter set.
 */
#include "sim/SimTypes.h"

#include "protocol/PasswordRules.h"

#include <algorithm>

namespace {

// Indexed by the enum's value, so the order of names must follow the declaration order of
// TSimFault.
constexpr std::array<const char*, SimFaultCount> FaultNames = {
    "no-reply", "bad-checksum", "missing-field", "trailing-bytes", "late-reply", "split-reply", "unplug",
    "swallow-commands",
};

}  // namespace

const char* SimFaultName(TSimFault fault)
{
    return FaultNames[static_cast<size_t>(fault)];
}

std::optional<TSimFault> SimFaultFromName(std::string_view name)
{
    // A linear search with exact, case-sensitive comparison; any other name gives nullopt.
    for (size_t i = 0; i < FaultNames.size(); ++i)
        if (name == FaultNames[i])
            return static_cast<TSimFault>(i);
    return std::nullopt;
}

bool IsSimPortName(std::string_view name)
{
    // A length of 4 to 6 allows 1 to 3 characters after COM. For example, COM0 passes the digit
    // loop with number 0 and is refused by the final check, while COM007 yields 7 and is accepted.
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
    // Only bytes above the blank and below 127 pass. A byte with the high bit set fails the first
    // test where char is signed and the second where it is unsigned.
    return !password.empty() && password.size() <= static_cast<size_t>(PasswordMaxLength) &&
           std::all_of(password.begin(), password.end(), [](char c) { return c > ' ' && c < 127; });
}

std::string SimPasswordRule()
{
    return "1 to " + std::to_string(PasswordMaxLength) + " printable characters without blanks";
}

TParameterSet DefaultSimParameters()
{
    return {
        .RampUp = 800,
        .Speed = 3000,
        .MinPower = 20,
        .MaxPower = 80,
        .Hall = 2,
        .Mode = 1,
        .Polarity = 0,
        .Current = 2500,
        .CurrentTimout = 300,
        .PosFW = 1000,
        .PosMID = 500,
        .PosREV = 0,
        .CanAddr = 1,
        .MotorTimeout = 10000,
        .MiddleBehaviour = 1,
    };
}
