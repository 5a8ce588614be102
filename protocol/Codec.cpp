/*
 * Converts text between Windows-1252 bytes and UTF-8, builds and checks frames, and parses their
 * numeric fields. A frame is its body, then four uppercase hex digits of a 16-bit checksum, then a
 * carriage return. The checksum adds up the Unicode value of each body byte, using the same byte
 * mapping as the text conversion. BuildFrame and IsValidFrame use the same FrameChecksum, so a
 * body without a carriage return passes the check after framing.
 */
#include "protocol/Codec.h"

#include <charconv>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five bytes it leaves undefined keep their own code.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Picks one to four bytes by the code point's range. For example, 0xE9 becomes 0xC3 (0xC0 | 3)
// followed by 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Accepts either letter case; callers treat -1 as a reason to reject the field.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

// Bytes outside 0x80 to 0x9F stand for the code point of the same value.
char16_t Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return HighControls[byte - 0x80];
    return byte;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(b)));
    return out;
}

// Decodes each sequence by its lead byte and takes six bits from each following byte without
// checking them. A stray or invalid lead byte gives one '?' and moves on one byte. A sequence cut
// short at the end gives one '?' and stops.
std::string Utf8ToCp1252(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t c;
        size_t len;
        if (lead < 0x80) {
            c = lead;
            len = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            len = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            len = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        if (i + len > text.size()) {
            out += '?';
            break;
        }
        for (size_t k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += len;
        char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<char>(c);
        } else {
            // Code points that the table does not hold, such as anything above 0xFF that is not
            // listed, stay '?'.
            for (int k = 0; k < 32; ++k)
                if (HighControls[k] == c)
                    byte = static_cast<char>(0x80 + k);
        }
        out += byte;
    }
    return out;
}

// The uint16_t cast wraps the sum at 65536. For example, "AB" gives 65 + 66 = 131 = 0x0083.
uint16_t FrameChecksum(std::string_view bytes)
{
    uint16_t sum = 0;
    for (char b : bytes)
        sum = static_cast<uint16_t>(sum + Cp1252ToUnicode(static_cast<unsigned char>(b)));
    return sum;
}

std::string FormatHex(uint32_t value)
{
    char buffer[16];
    // to_chars writes lowercase digits without leading zeros; the loop below makes them uppercase.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string text(buffer, end);
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string BuildFrame(std::string_view body)
{
    static const char Digits[] = "0123456789ABCDEF";
    const uint16_t sum = FrameChecksum(body);
    std::string frame(body);
    // Always four digits with leading zeros kept, so "AB" becomes "AB0083\r".
    frame += Digits[(sum >> 12) & 0xF];
    frame += Digits[(sum >> 8) & 0xF];
    frame += Digits[(sum >> 4) & 0xF];
    frame += Digits[sum & 0xF];
    frame += '\r';
    return frame;
}

bool IsValidFrame(std::string_view reply)
{
    const size_t cr = reply.find('\r');
    // Counted from 0, the carriage return must stand at index 5 or later.
    if (cr == std::string_view::npos || cr < 5)
        return false;
    // Only text up to the first carriage return counts; anything after it is ignored. For example,
    // for "AB0083\r" cr is 6, the body is "AB", and 0x0083 matches.
    const std::string_view body = reply.substr(0, cr - 4);
    uint32_t digits = 0;
    for (size_t i = cr - 4; i < cr; ++i) {
        // Lowercase digits are accepted here, although BuildFrame writes uppercase.
        const int d = HexDigit(reply[i]);
        if (d < 0) {
            digits = 0;
            break;
        }
        digits = (digits << 4) | static_cast<uint32_t>(d);
    }
    return digits == FrameChecksum(body);
}

// Takes leading spaces only, an optional sign and at least one digit, with nothing after. Empty
// text, a lone sign, trailing blanks or a value outside int32_t give nullopt.
std::optional<int32_t> ParseDecimalStrict(std::string_view field)
{
    size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    if (i == field.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping at 2^31 keeps the int64_t from overflowing on long input and still lets
        // "-2147483648" through. The later check then refuses "+2147483648".
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t ParseDecimalField(std::string_view field)
{
    // Unreadable text and "0" both give 0.
    return ParseDecimalStrict(field).value_or(0);
}

// Returns 0 for empty text, any non-hex character, or a value over eight hex digits. Leading zeros
// are fine, so "000000001" gives 1.
uint32_t ParseHexField(std::string_view field)
{
    if (field.empty())
        return 0;
    uint64_t value = 0;
    for (char c : field) {
        const int d = HexDigit(c);
        if (d < 0)
            return 0;
        value = (value << 4) | static_cast<uint64_t>(d);
        if (value > UINT32_MAX)
            return 0;  // needs more than eight digits
    }
    return static_cast<uint32_t>(value);
}

std::string TextReplyBytes(std::string_view reply)
{
    // Drops one leading and six trailing bytes, so an 8-byte reply yields one byte.
    if (reply.size() <= 7)
        return {};
    return std::string(reply.substr(1, reply.size() - 7));
}

std::string TrimControl(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    // Every byte up to 32 counts as trimmable, so control characters go as well as blanks. The
    // unsigned cast keeps bytes from 0x80 upward.
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return std::string(text.substr(first, last - first));
}
