/*
 * Implements the reply rules the fuzz targets check against. A frame ends at its first CR with
 * four hexadecimal checksum digits before it, the checksum sums each byte's character code under
 * Windows-1252, or Latin-1 for its undefined bytes, modulo 65536, and fields end with commas after
 * the first byte. Character codes and UTF-8 forms come from tables built once through iconv, and
 * Convert keeps one converter per encoding pair so later calls reuse it. Decimal and Hex parse
 * single fields, while TextBytes, Trimmed and ToUtf8 turn a text reply into record text.
 */
#include "fuzz/Reference.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <iconv.h>
#include <map>

namespace Reference {

namespace {

// Converts in with iconv from one encoding to another; nothing when iconv refuses a byte.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in)
{
    // Opening a converter costs more than converting a short text, so each is kept, in a
    // plain array: LeakSanitizer loses sight of converters held in a map's nodes.
    struct TOpen {
        const char* To = nullptr;
        const char* From = nullptr;
        iconv_t Cd = nullptr;
    };
    static TOpen open[8];
    TOpen* slot = open;
    // The search stops at the first empty slot or at the slot already opened for this pair.
    while (slot->To && (std::strcmp(slot->To, to) != 0 || std::strcmp(slot->From, from) != 0))
        ++slot;
    // The last slot is never filled, so the search always ends on an empty slot; at most seven
    // pairs can be open.
    if (slot == std::end(open) - 1) {
        std::fprintf(stderr, "too many kinds of iconv conversion\n");
        std::abort();
    }
    if (!slot->To) {
        slot->Cd = iconv_open(to, from);
        if (slot->Cd == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr, "iconv cannot convert %s to %s\n", from, to);
            std::abort();
        }
        slot->To = to;
        slot->From = from;
    }
    iconv_t cd = slot->Cd;
    // Resets the converter's shift state so that each call starts fresh.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Four bytes per input byte covers the conversions used here: one 4-byte UTF-32 code, or one
    // UTF-8 character of at most three bytes, per input byte.
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // An invalid or incomplete input sequence, or a lack of room, gives nothing.
    if (done == static_cast<size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

struct TTables {
    std::array<std::string, 256> Utf8;   // each byte's character in UTF-8
    std::array<uint32_t, 256> Code{};    // each byte's character code
    std::map<uint32_t, char> Byte;       // character code back to its byte
};

const TTables& Tables()
{
    static const TTables tables = [] {
        TTables t;
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            // The undefined bytes stand for the character of the same number (Latin-1).
            std::optional<std::string> utf8 = Convert("UTF-8", "WINDOWS-1252", byte);
            if (!utf8)
                utf8 = Convert("UTF-8", "ISO-8859-1", byte);
            const std::optional<std::string> utf32 = Convert("UTF-32LE", "UTF-8", *utf8);
            uint32_t code = 0;
            // Assembles the little-endian code: the byte 0xE9 becomes E9 00 00 00 in UTF-32LE,
            // which gives code 0xE9.
            for (int k = 3; k >= 0; --k)
                code = (code << 8) | static_cast<unsigned char>((*utf32)[k]);
            t.Utf8[b] = *utf8;
            t.Code[b] = code;
            t.Byte[code] = static_cast<char>(b);
        }
        return t;
    }();
    return tables;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

uint32_t CodeOf(unsigned char byte)
{
    return Tables().Code[byte];
}

std::string ToUtf8(std::string_view bytes)
{
    std::string out;
    for (char b : bytes)
        out += Tables().Utf8[static_cast<unsigned char>(b)];
    return out;
}

bool IsUtf8(std::string_view text)
{
    return Convert("UTF-32LE", "UTF-8", text).has_value();
}

std::optional<std::string> FromUtf8(std::string_view text)
{
    const std::optional<std::string> utf32 = Convert("UTF-32LE", "UTF-8", text);
    if (!utf32)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i + 4 <= utf32->size(); i += 4) {
        uint32_t code = 0;
        for (int k = 3; k >= 0; --k)
            code = (code << 8) | static_cast<unsigned char>((*utf32)[i + k]);
        const auto found = Tables().Byte.find(code);
        // A character with no byte in the table becomes '?'.
        out += found == Tables().Byte.end() ? '?' : found->second;
    }
    return out;
}

uint16_t Checksum(std::string_view body)
{
    uint32_t sum = 0;
    for (char b : body)
        sum += CodeOf(static_cast<unsigned char>(b));
    // Each byte adds its character code, not its raw value, and the sum keeps its low 16 bits.
    return static_cast<uint16_t>(sum % 65536);
}

std::string ChecksumDigits(std::string_view body)
{
    char digits[8];
    // Always four uppercase digits, padded: a sum of 0x1A gives "001A".
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(Checksum(body)));
    return digits;
}

bool ValidFrame(std::string_view reply)
{
    const size_t cr = reply.find('\r');
    // The body needs at least one byte before the four digits; bytes after the first CR are
    // ignored.
    if (cr == std::string_view::npos || cr < 5)
        return false;
    const std::string_view digits = reply.substr(cr - 4, 4);
    unsigned value = 0;
    for (char c : digits)
        if (!IsHexDigit(c))
            return Checksum(reply.substr(0, cr - 4)) == 0;
    // Exactly four hexadecimal digits, in either case, so value is at most 0xFFFF.
    value = static_cast<unsigned>(std::strtoul(std::string(digits).c_str(), nullptr, 16));
    return value == Checksum(reply.substr(0, cr - 4));
}

std::optional<int32_t> Decimal(std::string_view field)
{
    // Only leading spaces are skipped; a trailing space makes the field no decimal.
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    bool negative = false;
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    if (field.empty())
        return std::nullopt;
    for (char c : field)
        if (c < '0' || c > '9')
            return std::nullopt;
    // Leading zeros are stripped so the length check counts significant digits: "000000000012"
    // passes as "12", while eleven significant digits cannot fit.
    while (field.size() > 1 && field.front() == '0')
        field.remove_prefix(1);
    if (field.size() > 10)
        return std::nullopt;
    const long long magnitude = std::strtoll(std::string(field).c_str(), nullptr, 10);
    const long long value = negative ? -magnitude : magnitude;
    // "-2147483648" is accepted and "2147483648" is rejected.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

uint32_t Hex(std::string_view field)
{
    // Empty, non-hexadecimal and over-long fields all give 0, the same as "0".
    if (field.empty())
        return 0;
    for (char c : field)
        if (!IsHexDigit(c))
            return 0;
    while (field.size() > 1 && field.front() == '0')
        field.remove_prefix(1);
    if (field.size() > 8)
        return 0;
    return static_cast<uint32_t>(std::strtoul(std::string(field).c_str(), nullptr, 16));
}

TFieldList Fields(std::string_view reply, int count)
{
    TFieldList list;
    // The first byte is skipped, and each of the count fields must end with a comma; "O1,2," with
    // a count of 2 is complete, and anything after the last comma counted is ignored.
    std::string_view rest = reply.empty() ? reply : reply.substr(1);
    for (int i = 0; i < count; ++i) {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos)
            return list;
        list.Fields.push_back(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
    }
    list.Complete = true;
    return list;
}

bool Accepted(std::string_view reply)
{
    // The byte checked is the first one after the reply's letter.
    return reply.size() >= 3 && ValidFrame(reply) && reply[1] == '1';
}

std::string TextBytes(std::string_view reply)
{
    if (reply.size() < 8)
        return {};
    // Drops the first byte and the last six bytes of the read; a read shorter than eight bytes
    // gives no text.
    return std::string(reply.begin() + 1, reply.end() - 6);
}

std::string Trimmed(std::string_view text)
{
    // Treats space and every control byte as blank, while bytes of 128 and above stay.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return std::string(text);
}

}  // namespace Reference
