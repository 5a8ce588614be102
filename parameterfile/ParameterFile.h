#pragma once
// Parameter files (".pa1"): INI text, section "Parameters", the key "Saved" and the
// fifteen parameters in the order of the parameters window. Shared by the windows, the
// command-line tool and the virtual board.

#include "protocol/ParameterSet.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

struct TParameterFileKey {
    const char* Name;                  // key in the file, equal to the record field name
    int32_t TParameterSet::*Field;
    int32_t Default;                   // taken when the key is missing or not an integer
};

// The fifteen integer keys in file order (the order of the window's rows).
extern const std::array<TParameterFileKey, TParameterSet::Count> ParameterFileKeys;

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

// What the window's control for one parameter accepts.
struct TParameterControl {
    int32_t TParameterSet::*Field;
    const char* Caption;               // row caption of the window
    bool Choice;                       // a choice box, else a number box
    int32_t Min, Max;                  // number box bounds; for a choice 0 .. items-1
    std::array<const char*, 3> Items;  // choice texts (unused entries null)
};

// The fifteen controls in window order (the same order as ParameterFileKeys).
extern const std::array<TParameterControl, TParameterSet::Count> ParameterControls;

// The values as the window's controls would hold them after loading incoming over
// current: a negative choice clears it (-1), a choice past its last item keeps
// current's, a number outside its bounds takes the nearer bound.
TParameterSet ApplyControlRules(const TParameterSet& incoming, const TParameterSet& current);
