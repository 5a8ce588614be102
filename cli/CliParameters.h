#pragma once
// The fifteen parameters and the eight counters as text and JSON, in the order of the
// parameters window and the parameter file.

#include "protocol/ParameterSet.h"

#include <string>

class TDRV_Protocol;

// One line per parameter: file key, value, the window's caption and the chosen item.
std::string ParametersText(const TParameterSet& values);
// {"Hall":2,...} with the file's keys.
std::string ParametersJson(const TParameterSet& values);

// One line per counter, with its unit; times in hours and minutes.
std::string CountersText(const TDRV_Protocol& board);
// The counters by their keys; times in seconds.
std::string CountersJson(const TDRV_Protocol& board);

// "Manual" for motor mode 0, "SemiAuto" otherwise, as the main window shows it.
const char* ModeText(int32_t mode);
