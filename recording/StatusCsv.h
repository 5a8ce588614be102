#pragma once
// Answered status polls as CSV: the header line and one line per sample, the same for
// "voreldrv-cli status --csv" and the console's recorder.

#include "protocol/StatusStream.h"

#include <string>

// "time,supply_v,current_a,...,unlocked,param_lock" and a line feed.
std::string StatusCsvHeader();

// The sample's line: the time its reply arrived (ISO 8601, UTC), the values with a dot as
// decimal point, the status bits as a number and each lamp as 0 or 1.
std::string StatusCsvRow(const TStatusSample& sample);
