#pragma once
// One answered status poll as text and as JSON.

#include "protocol/StatusStream.h"

#include <cstdint>
#include <string>

// "supply 24.00 V, current 1.50 A, ..., command FWD, limit REV, unlocked".
std::string ReadingText(const TStatusSample& sample);
// The sample as one JSON object, with the port and the time its reply arrived.
std::string ReadingJson(const std::string& port, const TStatusSample& sample);

// Names of the lit command lamps and of the lit limit lamps ("FWD MID"), "-" for none.
std::string CommandLamps(uint32_t statusBits);
std::string LimitLamps(uint32_t statusBits);
