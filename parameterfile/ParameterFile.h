#pragma once
// Parameter files (".pa1"): INI text, section "Parameters", the key "Saved" and the
// fifteen parameters in the order of the parameters window, with the keys and defaults of
// ParameterTable. Shared by the windows, the command-line tool and the virtual board.

#include "protocol/ParameterSet.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// Reads a parameter file; a missing file, section or key, or a value that is no integer,
// gives that key's default. Values are returned as found, without any bounds applied.
TParameterSet ReadParameterFile(const std::string& path);

// Writes "Saved" (savedText) and the fifteen values into path, updating an existing file
// in place. False when nothing was written (read-only file, unwritable folder, ...); the
// file is then unchanged.
bool WriteParameterFile(const std::string& path, const TParameterSet& values, const std::string& savedText);

// One value of the file: blanks around it ignored, signed decimal or "0x"/"$"
// hexadecimal within the signed 32-bit range; nothing for any other text.
std::optional<int32_t> ParseFileInteger(std::string_view text);

// "Saved" text for time in the C library's LC_TIME locale: the date ("%x"), then, unless
// the time is exactly midnight, a blank and the time of day ("%X").
std::string LocalSavedText(std::time_t time);
