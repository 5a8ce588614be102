#pragma once
// A second, independent reading of parameter files as their documentation states it,
// written apart from parameterfile/, so that the parameter file targets can compare the two:
// lines end at CR LF, LF or a lone CR; a UTF-8 byte-order mark is no part of a line; a line
// whose first non-blank is ';' or '#' is a comment, one whose first non-blank is '[' is a
// section when a ']' follows, any other with an '=' is a key; names ignore ASCII case; the
// first occurrence of a key in a "Parameters" section counts.

#include "protocol/ParameterSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FileReference {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

struct TLine {
    std::string_view Text;    // without its line end
    std::string_view Ending;  // empty only for a last line without one
    bool Section = false;
    bool Key = false;
    std::string_view Name;    // of a section or a key, without blanks around it
    std::string_view Value;   // of a key, as it stands after the first '='
    bool InParameters = false;  // a key under a "Parameters" section
};

// The lines of content, after a byte-order mark.
std::vector<TLine> Lines(std::string_view content);

// True for the header of a "Parameters" section.
bool IsParametersSection(const TLine& line);

// True for a key line of a "Parameters" section that a save writes: "Saved" or one of
// the fifteen parameters.
bool IsSavedKeyLine(const TLine& line);

// One value: blanks around it, an optional sign, then decimal digits or "0x"/"$" and
// hexadecimal digits, within the signed 32-bit range.
std::optional<int32_t> Integer(std::string_view text);

// The values a load of the content of these lines gives: the first occurrence of each key
// in a "Parameters" section, its file default where it is missing or no integer.
TParameterSet Values(const std::vector<TLine>& lines);

// The value of the first "Saved" key of a "Parameters" section, if any.
std::optional<std::string_view> SavedText(const std::vector<TLine>& lines);

// The first parameter where a and b differ, with both values, for a message.
std::string FirstDifference(const TParameterSet& a, const TParameterSet& b);

}  // namespace FileReference
