/*
 * Describes the fifteen TParameterSet fields in two tables, one giving each field a file key and a
 * number, the other a caption, a choice flag, bounds and item names, and applies the second table
 * to incoming values.
 */
#include "parameterfile/ParameterFile.h"

#include <algorithm>

using P = TParameterSet;

// Fields are named by member pointer, so one loop over the table reaches every field.
const std::array<TParameterFileKey, TParameterSet::Count> ParameterFileKeys = {{
    {"Hall", &P::Hall, 0},
    {"Polarity", &P::Polarity, 0},
    {"Mode", &P::Mode, 0},
    {"RampUp", &P::RampUp, 0},
    {"CanAddr", &P::CanAddr, 1},
    {"Current", &P::Current, 1000},
    {"CurrentTimout", &P::CurrentTimout, 300},
    {"Speed", &P::Speed, 20000},
    {"MinPower", &P::MinPower, 20},
    {"MaxPower", &P::MaxPower, 80},
    {"PosFW", &P::PosFW, 0},
    {"PosMID", &P::PosMID, 700},
    {"PosREV", &P::PosREV, 1400},
    {"MotorTimeout", &P::MotorTimeout, 0},
    {"MiddleBehaviour", &P::MiddleBehaviour, 0},
}};

// For a choice Max is its highest index, and a nullptr item marks an unused slot.
const std::array<TParameterControl, TParameterSet::Count> ParameterControls = {{
    {&P::Hall, "Hall sensors", true, 0, 2, {"None", "Single", "Dual"}},
    {&P::Polarity, "Input polarity", true, 0, 1, {"NPN", "PNP", nullptr}},
    {&P::Mode, "Motor Mode", true, 0, 1, {"Manual", "SemiAuto", nullptr}},
    {&P::RampUp, "Ramp Up [ms]", false, 0, 9999, {}},
    {&P::CanAddr, "CAN Address", false, 1, 999, {}},
    {&P::Current, "Maximum current [mA]", false, 100, 9999, {}},
    {&P::CurrentTimout, "Maximum current timeout [ms]", false, 100, 9999, {}},
    {&P::Speed, "Maximum speed [rpm]", false, 100, 99999, {}},
    {&P::MinPower, "Minimum power [%]", false, 0, 100, {}},
    {&P::MaxPower, "Maximum power [%]", false, 0, 100, {}},
    {&P::PosFW, "Position FWD", false, -999999, 999999, {}},
    {&P::PosMID, "Position MID", false, -999999, 999999, {}},
    {&P::PosREV, "Position REV", false, -999999, 999999, {}},
    {&P::MotorTimeout, "Motor timeout [ms]", false, 0, 9999999, {}},
    {&P::MiddleBehaviour, "Middle Command", true, 0, 1, {"Stop", "Middle", nullptr}},
}};

TParameterSet ApplyControlRules(const TParameterSet& incoming, const TParameterSet& current)
{
    // Copying current first lets an out-of-range choice keep its old value.
    TParameterSet result = current;
    for (const TParameterControl& control : ParameterControls) {
        const int32_t value = incoming.*control.Field;
        int32_t& target = result.*control.Field;
        if (control.Choice) {
            // A negative choice becomes -1; one above Max is dropped, so Hall 5 keeps current's
            // Hall.
            if (value < 0)
                target = -1;
            else if (value <= control.Max)
                target = value;
        } else {
            // Numbers are clamped, not refused: MinPower 150 gives 100, CanAddr 0 gives 1.
            target = std::clamp(value, control.Min, control.Max);
        }
    }
    return result;
}
