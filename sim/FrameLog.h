#pragma once
// The frame log of the virtual board: one line per frame, readable whatever the bytes.

#include "sim/SimTypes.h"

#include <string>
#include <string_view>

// Printable ASCII as it is, backslash as \\, CR \r, LF \n, TAB \t, other bytes \xHH.
std::string EscapeBytes(std::string_view bytes);

// The frame as it may be written down: a received E or P frame carries a password,
// so everything after its letter (the password and its checksum) becomes "<hidden>".
std::string MaskSecrets(const TSimFrame& frame);

// "<micros> rx|tx <escaped bytes>", without a line end.
std::string FormatLogLine(const TSimFrame& frame);
