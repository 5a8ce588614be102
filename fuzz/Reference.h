#pragma once
// A second, independent reading of the line rules (frames, checksums, reply fields, texts),
// written apart from protocol/Codec so that a fuzz target can compare the two.
// Line bytes map to characters through glibc's iconv table for Windows-1252.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Reference {

// The character code of one line byte; the five bytes Windows-1252 leaves undefined keep
// their own value.
uint32_t CodeOf(unsigned char byte);

// Line bytes as UTF-8 text.
std::string ToUtf8(std::string_view bytes);

// UTF-8 text as line bytes, '?' for characters the code page lacks; nothing when the text
// is not valid UTF-8.
std::optional<std::string> FromUtf8(std::string_view text);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or stray bytes).
bool IsUtf8(std::string_view text);

// Sum of the character codes, modulo 65536.
uint16_t Checksum(std::string_view body);

// The checksum as four upper-case hexadecimal digits.
std::string ChecksumDigits(std::string_view body);

// The reply up to its first carriage return is body, four digits matching the body's sum, CR.
bool ValidFrame(std::string_view reply);

// Signed decimal: blanks before, one sign, digits only, within 32 bits.
std::optional<int32_t> Decimal(std::string_view field);

// Hexadecimal digits only, at most a 32-bit value; 0 for anything else.
uint32_t Hex(std::string_view field);

// The fields of a list reply: after the lead byte, each field ends at the next comma
// anywhere in what was read. Complete when all count fields were found.
struct TFieldList {
    std::vector<std::string_view> Fields;
    bool Complete = false;
};
TFieldList Fields(std::string_view reply, int count);

// Result reply of S and P: 3 bytes or more, a valid frame, '1' after the lead byte.
bool Accepted(std::string_view reply);

// Text of an M, F or D reply: all bytes read but the first and the last six.
std::string TextBytes(std::string_view reply);

// Without bytes 0 to 32 at either end.
std::string Trimmed(std::string_view text);

}  // namespace Reference
