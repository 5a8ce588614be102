/*
 * Splits a parameter file's content into lines, marks section headers and key lines, and reads
 * each entry of ParameterTable the way a load would. Lines runs first: it drops a leading
 * byte-order mark, cuts lines at CR LF, LF or a lone CR, and tags each key with whether the latest
 * recognised section header was "Parameters". Values, SavedText and IsSavedKeyLine look only at
 * those tags, so they need lines that Lines produced. Every view in a TLine points into the
 * content given to Lines, so that content must outlive the vector.
 */
#include "fuzz/ParameterFileReference.h"

namespace FileReference {

namespace {

// The C locale's white space.
constexpr std::string_view Blanks = " \t\n\v\f\r";

std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    // find_last_not_of cannot be npos once first was found; for "  ab " first is 2, last is 3,
    // giving "ab".
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

char LowerLetter(char c)
{
    // Only ASCII letters change; every other byte, non-ASCII ones included, compares as it stands.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerLetter(a[i]) != LowerLetter(b[i]))
            return false;
    return true;
}

int DigitValue(char c, int base)
{
    // Any non-digit keeps 99, which is above both bases used (10 and 16), so the check below
    // rejects it.
    int value = 99;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // A hexadecimal letter in base 10 fails here too: 'a' gives 10, which is not below 10.
    return value < base ? value : -1;
}

}  // namespace

std::vector<TLine> Lines(std::string_view content)
{
    // substr clamps its length, so content shorter than the mark is compared safely and kept
    // whole.
    if (content.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        content.remove_prefix(ByteOrderMark.size());
    std::vector<TLine> lines;
    bool inParameters = false;
    size_t start = 0;
    // A final line end opens no extra empty line, and empty content gives an empty vector.
    while (start < content.size()) {
        size_t end = start;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        size_t next = end;
        if (next < content.size())
            next += content.substr(next, 2) == "\r\n" ? 2 : 1;
        TLine line;
        line.Text = content.substr(start, end - start);
        line.Ending = content.substr(end, next - end);
        start = next;

        const std::string_view trimmed = Trim(line.Text);
        if (!trimmed.empty() && trimmed[0] == '[') {
            const size_t close = trimmed.find(']');
            if (close != std::string_view::npos) {
                line.Section = true;
                line.Name = Trim(trimmed.substr(1, close - 1));
                // A '[' line with no ']' is neither section nor key, even with an '=', and leaves
                // inParameters as it was.
                inParameters = IsParametersSection(line);
            }
        } else if (!trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#') {
            // The first '=' of the untrimmed text splits the line, so a value may hold further '='
            // and "=5" gives an empty name.
            const size_t equals = line.Text.find('=');
            if (equals != std::string_view::npos) {
                line.Key = true;
                line.Name = Trim(line.Text.substr(0, equals));
                // The value keeps its blanks; Integer trims them.
                line.Value = line.Text.substr(equals + 1);
                line.InParameters = inParameters;
            }
        }
        // Comments, blanks and unrecognised lines are kept as well, so all texts and endings
        // rejoin the content after the mark.
        lines.push_back(line);
    }
    return lines;
}

bool IsParametersSection(const TLine& line)
{
    return line.Section && SameName(line.Name, "Parameters");
}

bool IsSavedKeyLine(const TLine& line)
{
    if (!line.Key || !line.InParameters)
        return false;
    if (SameName(line.Name, "Saved"))
        return true;
    for (const TParameterInfo& info : ParameterTable)
        if (SameName(line.Name, info.Key))
            return true;
    return false;
}

std::optional<int32_t> Integer(std::string_view text)
{
    text = Trim(text);
    // The sign comes before the hexadecimal prefix: "-0x10" gives -16, while "- 5" fails because
    // no blanks are skipped after the sign.
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    int base = 10;
    for (const std::string_view prefix : {"0x", "0X", "$"}) {
        if (text.starts_with(prefix)) {
            base = 16;
            text.remove_prefix(prefix.size());
            break;
        }
    }
    // A bare sign or prefix, such as "0x", is no integer.
    if (text.empty())
        return std::nullopt;
    // The negative limit is one larger so that -2147483648 is accepted; checking after each digit
    // keeps magnitude at most 2^31 before the next multiply, so int64 cannot overflow.
    const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
    int64_t magnitude = 0;
    for (char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

TParameterSet Values(const std::vector<TLine>& lines)
{
    TParameterSet values;
    for (const TParameterInfo& info : ParameterTable) {
        // Each field starts from its file default; only the first matching key is read, and if
        // that one is no integer the default stays, since the loop breaks even then.
        values.*info.Field = info.FileDefault;
        for (const TLine& line : lines) {
            if (line.Key && line.InParameters && SameName(line.Name, info.Key)) {
                if (const std::optional<int32_t> value = Integer(line.Value))
                    values.*info.Field = *value;
                break;
            }
        }
    }
    return values;
}

std::optional<std::string_view> SavedText(const std::vector<TLine>& lines)
{
    for (const TLine& line : lines)
        if (line.Key && line.InParameters && SameName(line.Name, "Saved"))
            return line.Value;
    return std::nullopt;
}

// Parameters are checked in ParameterTable order; equal sets give an empty string.
std::string FirstDifference(const TParameterSet& a, const TParameterSet& b)
{
    for (const TParameterInfo& info : ParameterTable)
        if (a.*info.Field != b.*info.Field)
            return std::string(info.Key) + ": " + std::to_string(a.*info.Field) + " instead of " +
                   std::to_string(b.*info.Field);
    return {};
}

}  // namespace FileReference
