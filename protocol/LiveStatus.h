#pragma once
// The board's live status: the eight values of one status reply, in their reply order.

#include <cstdint>

struct TLiveStatus {
    int32_t SupplyVoltage = 0;  // hundredths of a volt
    int32_t MotorCurrent = 0;   // hundredths of an ampere
    int32_t MotorSpeed = 0;     // rpm
    int32_t ActualPower = 0;    // %
    int32_t Position = 0;
    uint32_t StatusBits = 0;
    bool Unlocked = false;
    int32_t ParamLock = 0;
};
