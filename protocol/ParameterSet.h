#pragma once
// The board's fifteen parameters and the one table that describes them: where each travels
// in the board's frames, its key and default in a parameter file, and its row in the
// parameters window. The codec, the file code, the window and the tool all read it.

#include <array>
#include <cstdint>
#include <string_view>

// The fields in the order the board sends and receives them.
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

    // The field at a place of the board's frames, 0 to Count - 1.
    constexpr int32_t& operator[](int wirePosition);
    constexpr int32_t operator[](int wirePosition) const;
    bool operator==(const TParameterSet&) const = default;
};

enum class TParameterKind { Number, Choice };

struct TParameterInfo {
    int32_t TParameterSet::*Field;
    int WirePosition;                  // place in the board's R and S frames
    const char* Key;                   // key in a parameter file, and the name the tools use
    int32_t FileDefault;               // taken when a file lacks the key or its value is no integer
    const char* Caption;               // row caption of the parameters window
    TParameterKind Kind;               // a choice box or a number box in the window
    int32_t Min, Max;                  // number box bounds; for a choice 0 .. items - 1
    std::array<const char*, 3> Items;  // choice texts (unused entries null)
};

// The fifteen parameters in the order of the window's rows and of a parameter file's keys.
inline constexpr std::array<TParameterInfo, TParameterSet::Count> ParameterTable = {{
    // field, wire position, file key, file default, caption;
    //     kind, bounds, items
    {&TParameterSet::Hall,            4, "Hall",            0,     "Hall sensors",
     TParameterKind::Choice,       0,       2, {"None", "Single", "Dual"}},
    {&TParameterSet::Polarity,        6, "Polarity",        0,     "Input polarity",
     TParameterKind::Choice,       0,       1, {"NPN", "PNP", nullptr}},
    {&TParameterSet::Mode,            5, "Mode",            0,     "Motor Mode",
     TParameterKind::Choice,       0,       1, {"Manual", "SemiAuto", nullptr}},
    {&TParameterSet::RampUp,          0, "RampUp",          0,     "Ramp Up [ms]",
     TParameterKind::Number,       0,    9999, {}},
    {&TParameterSet::CanAddr,        12, "CanAddr",         1,     "CAN Address",
     TParameterKind::Number,       1,     999, {}},
    {&TParameterSet::Current,         7, "Current",         1000,  "Maximum current [mA]",
     TParameterKind::Number,     100,    9999, {}},
    {&TParameterSet::CurrentTimout,   8, "CurrentTimout",   300,   "Maximum current timeout [ms]",
     TParameterKind::Number,     100,    9999, {}},
    {&TParameterSet::Speed,           1, "Speed",           20000, "Maximum speed [rpm]",
     TParameterKind::Number,     100,   99999, {}},
    {&TParameterSet::MinPower,        2, "MinPower",        20,    "Minimum power [%]",
     TParameterKind::Number,       0,     100, {}},
    {&TParameterSet::MaxPower,        3, "MaxPower",        80,    "Maximum power [%]",
     TParameterKind::Number,       0,     100, {}},
    {&TParameterSet::PosFW,           9, "PosFW",           0,     "Position FWD",
     TParameterKind::Number, -999999,  999999, {}},
    {&TParameterSet::PosMID,         10, "PosMID",          700,   "Position MID",
     TParameterKind::Number, -999999,  999999, {}},
    {&TParameterSet::PosREV,         11, "PosREV",          1400,  "Position REV",
     TParameterKind::Number, -999999,  999999, {}},
    {&TParameterSet::MotorTimeout,   13, "MotorTimeout",    0,     "Motor timeout [ms]",
     TParameterKind::Number,       0, 9999999, {}},
    {&TParameterSet::MiddleBehaviour,14, "MiddleBehaviour", 0,     "Middle Command",
     TParameterKind::Choice,       0,       1, {"Stop", "Middle", nullptr}},
}};

namespace ParameterTableDetail {

// The table's row of each wire position; unset rows stay -1.
constexpr std::array<int, TParameterSet::Count> RowAtWire()
{
    std::array<int, TParameterSet::Count> rows {};
    rows.fill(-1);
    for (int row = 0; row < TParameterSet::Count; ++row) {
        const int position = ParameterTable[row].WirePosition;
        if (position >= 0 && position < TParameterSet::Count)
            rows[position] = row;
    }
    return rows;
}

inline constexpr std::array<int, TParameterSet::Count> RowOfWirePosition = RowAtWire();

constexpr bool EveryWirePositionOnce()
{
    for (const int row : RowOfWirePosition)
        if (row < 0)
            return false;
    return true;
}

}  // namespace ParameterTableDetail

static_assert(ParameterTableDetail::EveryWirePositionOnce(), "each wire position belongs to one parameter");

// The table's row for the parameter at a place of the board's frames.
constexpr const TParameterInfo& ParameterAtWire(int wirePosition)
{
    return ParameterTable[ParameterTableDetail::RowOfWirePosition[wirePosition]];
}

// The table's row whose key is exactly key, or null.
constexpr const TParameterInfo* FindParameter(std::string_view key)
{
    for (const TParameterInfo& info : ParameterTable)
        if (key == info.Key)
            return &info;
    return nullptr;
}

constexpr int32_t& TParameterSet::operator[](int wirePosition)
{
    return this->*ParameterAtWire(wirePosition).Field;
}

constexpr int32_t TParameterSet::operator[](int wirePosition) const
{
    return this->*ParameterAtWire(wirePosition).Field;
}

// Every parameter at its file default: what a missing or empty parameter file gives.
constexpr TParameterSet ParameterFileDefaults()
{
    TParameterSet values;
    for (const TParameterInfo& info : ParameterTable)
        values.*info.Field = info.FileDefault;
    return values;
}

// The values as the window's controls would hold them after loading incoming over
// current: a negative choice clears it (-1), a choice past its last item keeps
// current's, a number outside its bounds takes the nearer bound.
TParameterSet ApplyControlRules(const TParameterSet& incoming, const TParameterSet& current);
