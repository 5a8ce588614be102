#pragma once
// Frames on the serial line: body, four hexadecimal checksum digits, carriage return.
// Pure functions shared by the console, the command-line tool and the virtual board.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Bytes on the line pass through Windows-1252, the code page of the desktops the board
// was made for: the Unicode code point of one byte.
char16_t Cp1252ToUnicode(unsigned char byte);

// Line bytes to the program's Unicode text (UTF-8).
std::string Cp1252ToUtf8(std::string_view bytes);

// Unicode text (UTF-8) to line bytes; characters outside Windows-1252 become '?'.
std::string Utf8ToCp1252(std::string_view text);

// The 16-bit sum of the Windows-1252 character codes of the bytes.
uint16_t FrameChecksum(std::string_view bytes);

// body + four upper-case checksum digits + carriage return.
std::string BuildFrame(std::string_view body);

// True when the bytes up to the first carriage return form a frame whose digits match.
bool IsValidFrame(std::string_view reply);

// Decimal reply field: leading blanks and one sign allowed, anything else (or out of
// the signed 32-bit range) gives 0.
int32_t ParseDecimalField(std::string_view field);

// Hexadecimal reply field: digits of either case for a 32-bit value, nothing else; otherwise 0.
uint32_t ParseHexField(std::string_view field);

// Decimal field text strictly as above, or nothing when it is not a number.
std::optional<int32_t> ParseDecimalStrict(std::string_view field);

// Text reply (M, F, D): bytes 2 to L-6 of all L bytes read, empty when L <= 7.
std::string TextReplyBytes(std::string_view reply);

// Trims leading and trailing characters with codes 0 to 32.
std::string TrimControl(std::string_view text);

// Uppercase hexadecimal without leading zeros ("%X").
std::string FormatHex(uint32_t value);
