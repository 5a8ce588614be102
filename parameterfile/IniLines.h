#pragma once
// The one reading of an INI text's lines, shared by the parameter file's reader and its
// writer, so that what a save writes is exactly what a later load reads.

#include <string_view>
#include <vector>

enum class TIniLineKind {
    Blank,    // nothing but blanks
    Comment,  // first non-blank character ';' or '#'
    Section,  // "[name]", anything after the first ']' ignored
    Key,      // "key=value", split at the first '='
    Other,    // any other text, such as "[" without "]" or a line without "="
};

struct TIniLine {
    std::string_view Text;    // without its line end
    std::string_view Ending;  // "\r\n", "\n", "\r", or empty for a last line without one
    TIniLineKind Kind = TIniLineKind::Other;
    std::string_view Name;    // the section name or the key, blanks around it removed
    std::string_view Value;   // a key's text after the '=', as it stands
};

struct TIniText {
    std::string_view Prefix;       // a UTF-8 byte-order mark, kept but not part of a line
    std::vector<TIniLine> Lines;
};

// Splits content into lines: a line ends at CR LF, at LF, or at a CR alone; blanks are
// those of protocol/Blanks.h. The views point into content.
TIniText ReadIniText(std::string_view content);

// Letter case ignored for ASCII letters only, as section and key names are matched.
bool SameIniName(std::string_view a, std::string_view b);
