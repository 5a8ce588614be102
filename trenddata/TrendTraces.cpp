/*
 * Maps each TTrace to its name, unit and raw field of a TLiveStatus, and turns that raw field into
 * a plotted number or a readout text. The Infos table is indexed by the enum's value, so its order
 * must follow TTrace.
 */
#include "trenddata/TrendTraces.h"

#include "recording/LocaleFreeText.h"

namespace {

// Same order as TTrace, since TraceInfo indexes by the enum's value.
constexpr std::array<TTraceInfo, TraceCount> Infos = {{
    {"Supply voltage", "V"},
    {"Motor current", "A"},
    {"Speed", "rpm"},
    {"Power", "%"},
    {"Position", ""},
}};

// The board sends voltage and current in hundredths; the other values are whole.
bool InHundredths(TTrace trace)
{
    return trace == TTrace::Supply || trace == TTrace::Current;
}

int32_t RawValue(const TLiveStatus& live, TTrace trace)
{
    switch (trace) {
    case TTrace::Supply: return live.SupplyVoltage;
    case TTrace::Current: return live.MotorCurrent;
    case TTrace::Speed: return live.MotorSpeed;
    case TTrace::Power: return live.ActualPower;
    case TTrace::Position: return live.Position;
    }
    // Reached only for a value outside the enum's five cases.
    return 0;
}

}  // namespace

const TTraceInfo& TraceInfo(TTrace trace)
{
    return Infos[static_cast<size_t>(trace)];
}

std::string TraceTitle(TTrace trace)
{
    const TTraceInfo& info = TraceInfo(trace);
    // Position's empty unit gives the bare name.
    return *info.Unit ? std::string(info.Name) + " [" + info.Unit + "]" : info.Name;
}

double TraceValue(const TLiveStatus& live, TTrace trace)
{
    const int32_t raw = RawValue(live, trace);
    // Example: a raw supply value of 2410 gives 24.1.
    return InHundredths(trace) ? raw / 100.0 : raw;
}

std::string TraceText(const TLiveStatus& live, TTrace trace)
{
    const int32_t raw = RawValue(live, trace);
    // The text is formed from the raw integer, not from TraceValue's double.
    std::string text = InHundredths(trace) ? Hundredths(raw) : Decimal(raw);
    const TTraceInfo& info = TraceInfo(trace);
    if (*info.Unit)
        text += std::string(" ") + info.Unit;
    return text;
}
