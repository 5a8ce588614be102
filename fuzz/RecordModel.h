#pragma once
// What the protocol's record must hold after a run of exchanges, worked out from the
// bytes each exchange read with the rules in fuzz/Reference.h.

#include "protocol/ParameterSet.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TDRV_Protocol;

struct TRecordModel {
    std::array<int32_t, 5> Live{};   // supply voltage, current, speed, power, position
    uint32_t StatusBits = 0;
    bool Unlocked = false;
    int32_t ParamLock = 0;
    std::array<int32_t, 8> Counters{};
    TParameterSet Parameters;
    std::string ErrorText, ProductName, FirmwareVersion;

    // The reply to the request with this letter as read (all bytes of the one read); true
    // when the exchange succeeds by its rules. Letters that read nothing are true.
    bool Apply(char letter, std::string_view read);

    // What ResetState leaves.
    void Reset() { *this = TRecordModel{}; }

    // The first field where protocol and model differ, or empty when they agree.
    std::string Difference(const TDRV_Protocol& protocol) const;
};
