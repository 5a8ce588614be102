#pragma once
// The live status of the board record as one reading, and its text, JSON and CSV forms.

#include "protocol/LiveStatus.h"

#include <chrono>
#include <cstdint>
#include <string>

class TDRV_Protocol;

struct TStatusReading {
    std::chrono::system_clock::time_point Time;
    TLiveStatus Live;
};

TStatusReading TakeReading(const TDRV_Protocol& board);

// "supply 24.00 V, current 1.50 A, ..., command FWD, limit REV, unlocked".
std::string ReadingText(const TStatusReading& reading);
// The reading as one JSON object, with the port and the time.
std::string ReadingJson(const std::string& port, const TStatusReading& reading);

std::string CsvHeader();
std::string CsvRow(const TStatusReading& reading);

// Names of the lit command lamps and of the lit limit lamps ("FWD MID"), "-" for none.
std::string CommandLamps(uint32_t statusBits);
std::string LimitLamps(uint32_t statusBits);
