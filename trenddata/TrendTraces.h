#pragma once
// The five values a trend plots, with their names and units, as they come from a sample.

#include "protocol/LiveStatus.h"

#include <array>
#include <cstddef>
#include <string>

enum class TTrace { Supply, Current, Speed, Power, Position };
inline constexpr size_t TraceCount = 5;
inline constexpr std::array<TTrace, TraceCount> AllTraces = {TTrace::Supply, TTrace::Current, TTrace::Speed,
                                                             TTrace::Power, TTrace::Position};

struct TTraceInfo {
    const char* Name;  // "Supply voltage"
    const char* Unit;  // "V"; empty for the position, which has none
};
const TTraceInfo& TraceInfo(TTrace trace);

// The name and the unit in brackets: "Supply voltage [V]", "Position".
std::string TraceTitle(TTrace trace);

// The value in its unit: volts and amperes from the board's hundredths, the rest as sent.
double TraceValue(const TLiveStatus& live, TTrace trace);

// The value as the readout shows it, with a dot as decimal point: "24.10 V", "620".
std::string TraceText(const TLiveStatus& live, TTrace trace);
