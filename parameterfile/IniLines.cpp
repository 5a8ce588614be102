/*
 * Splits INI text into lines and sorts each into blank, comment, section or key. A leading UTF-8
 * byte order mark is moved into Prefix, so the first line's Text starts after it. Each line keeps
 * its own ending.
 */
#include "parameterfile/IniLines.h"

#include "protocol/Blanks.h"

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// A line that opens with "[" but has no "]", or that has no "=", gets no kind assigned here.
void Classify(TIniLine& line)
{
    const std::string_view trimmed = TrimBlanks(line.Text);
    if (trimmed.empty()) {
        line.Kind = TIniLineKind::Blank;
    } else if (trimmed.front() == ';' || trimmed.front() == '#') {
        line.Kind = TIniLineKind::Comment;
    } else if (trimmed.front() == '[') {
        // A line that opens a bracket is never a key, even when it holds an "=".
        const size_t close = trimmed.find(']');
        if (close != std::string_view::npos) {
            line.Kind = TIniLineKind::Section;
            // Only the text up to the first "]" counts, and it is trimmed, so "[ Parameters ] x"
            // gives the name "Parameters".
            line.Name = TrimBlanks(trimmed.substr(1, close - 1));
        }
    } else if (const size_t equals = line.Text.find('='); equals != std::string_view::npos) {
        line.Kind = TIniLineKind::Key;
        line.Name = TrimBlanks(line.Text.substr(0, equals));
        line.Value = line.Text.substr(equals + 1);
    }
}

}  // namespace

TIniText ReadIniText(std::string_view content)
{
    TIniText text;
    if (content.starts_with(Utf8Mark)) {
        text.Prefix = content.substr(0, Utf8Mark.size());
        content.remove_prefix(Utf8Mark.size());
    }
    while (!content.empty()) {
        // A CR, an LF or a CRLF ends a line. "\n\r" is two endings, so an empty line appears
        // between them.
        const size_t end = content.find_first_of("\r\n");
        TIniLine line;
        line.Text = content.substr(0, end);
        // Only a final line with no ending has an empty Ending. A trailing ending adds no empty
        // line, because the loop stops once content is empty.
        if (end == std::string_view::npos) {
            content = {};
        } else {
            const size_t endingSize = content.compare(end, 2, "\r\n") == 0 ? 2 : 1;
            line.Ending = content.substr(end, endingSize);
            content.remove_prefix(end + endingSize);
        }
        Classify(line);
        text.Lines.push_back(line);
    }
    return text;
}

// Case is folded for ASCII letters only; bytes above 127 must match exactly.
bool SameIniName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y))
            return false;
    }
    return true;
}
