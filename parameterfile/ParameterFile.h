#pragma once
// Parameter files (".pa1"): INI text, section "Parameters", the key "Saved" and the
// fifteen parameters in the order of the parameters window, with the keys and defaults of
// ParameterTable. Shared by the windows, the command-line tool and the virtual board.

#include "protocol/ParameterSet.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// No parameter file is larger; bigger files are refused for loading and for saving over.
constexpr size_t ParameterFileMaxBytes = size_t{1} << 20;

// What loading a file with this content gives: the fifteen values, each its default where
// the "Parameters" section or the key is missing or the value is no integer, otherwise as
// found, without any bounds applied. Names ignore letter case; the first occurrence of a
// key counts.
TParameterSet ParseParameterContent(std::string_view content);

// True when content holds a "Parameters" section (names ignore letter case).
bool HasParameterSection(std::string_view content);

// The content a save writes over content: "Saved" and the fifteen keys replaced where they
// stand, missing ones added, every other line kept. Refusal is empty, or says (as a clause
// that follows "Cannot save the parameter file NAME: ") why content cannot be kept so that
// the result reads back as values; Content is then empty.
struct TParameterContentUpdate {
    std::string Content;
    std::string Refusal;
};
TParameterContentUpdate UpdateParameterContent(std::string_view content, const TParameterSet& values,
                                               std::string_view savedText);

struct TParameterFileRead {
    TParameterSet Values;  // every default unless the file was read
    bool Found = false;    // the file exists and was read
    bool HasSection = false;  // it was read and holds a "Parameters" section
    std::string Reason;    // why it could not be read, as a clause; empty when read or missing
    std::string Message;   // the same as a sentence that names the file
};

// Reads a parameter file. A missing file gives every default without an error, as a file
// without the section does; a file that is no regular file, cannot be read or is above
// ParameterFileMaxBytes gives an error.
TParameterFileRead ReadParameterFile(const std::string& path);

// What a save came to: true when the file holds the values, else why not.
struct [[nodiscard]] TParameterFileSaved {
    std::string Reason;   // as a clause, such as "the file is read-only"
    std::string Message;  // as a sentence that names the file
    explicit operator bool() const { return Reason.empty(); }
};

// Writes "Saved" (savedText) and the fifteen values into path, keeping the rest of an
// existing file. On failure the file is as it was before, except after a write that failed
// half-way in the one case where the file is rewritten in place (see FileReplace.h).
TParameterFileSaved WriteParameterFile(const std::string& path, const TParameterSet& values,
                                       const std::string& savedText);

// One value of the file: blanks around it ignored, signed decimal or "0x"/"$"
// hexadecimal within the signed 32-bit range; nothing for any other text.
std::optional<int32_t> ParseFileInteger(std::string_view text);

// "Saved" text for time in the C library's LC_TIME locale: the date ("%x"), then, unless
// the time is exactly midnight, a blank and the time of day ("%X").
std::string LocalSavedText(std::time_t time);
