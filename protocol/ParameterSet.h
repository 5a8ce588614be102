#pragma once
// The board's fifteen parameters, in the order the board sends and receives them.

#include <array>
#include <cstdint>

struct TParameterSet {
    int32_t RampUp = 0;
    int32_t Speed = 0;
    int32_t MinPower = 0;
    int32_t MaxPower = 0;
    int32_t Hall = 0;
    int32_t Mode = 0;
    int32_t Polarity = 0;
    int32_t Current = 0;
    int32_t CurrentTimout = 0;
    int32_t PosFW = 0;
    int32_t PosMID = 0;
    int32_t PosREV = 0;
    int32_t CanAddr = 0;
    int32_t MotorTimeout = 0;
    int32_t MiddleBehaviour = 0;

    static constexpr int Count = 15;

    // The fields in wire order, for code that walks all fifteen.
    static constexpr std::array<int32_t TParameterSet::*, Count> WireOrder = {
        &TParameterSet::RampUp, &TParameterSet::Speed, &TParameterSet::MinPower,
        &TParameterSet::MaxPower, &TParameterSet::Hall, &TParameterSet::Mode,
        &TParameterSet::Polarity, &TParameterSet::Current, &TParameterSet::CurrentTimout,
        &TParameterSet::PosFW, &TParameterSet::PosMID, &TParameterSet::PosREV,
        &TParameterSet::CanAddr, &TParameterSet::MotorTimeout, &TParameterSet::MiddleBehaviour,
    };

    // The field names in wire order; they are also the keys of the parameter file.
    static constexpr std::array<const char*, Count> WireNames = {
        "RampUp", "Speed", "MinPower", "MaxPower", "Hall", "Mode", "Polarity", "Current",
        "CurrentTimout", "PosFW", "PosMID", "PosREV", "CanAddr", "MotorTimeout", "MiddleBehaviour",
    };

    int32_t& operator[](int wireIndex) { return this->*WireOrder[wireIndex]; }
    int32_t operator[](int wireIndex) const { return this->*WireOrder[wireIndex]; }
    bool operator==(const TParameterSet&) const = default;
};
