// The frame codec against an independent reading of the checksum, field and text rules.

#include "fuzz/Reference.h"
#include "fuzz/Require.h"
#include "protocol/Codec.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Builds a frame from the whole input as its body and checks it against the reference checksum.
// Bodies that are empty or hold a CR stop after the checksum checks, because the validity checks
// below only apply to other bodies.
void CheckFrameRoundTrip(const std::string& body)
{
    const std::string frame = BuildFrame(body);
    Require(frame == body + Reference::ChecksumDigits(body) + "\r", "BuildFrame is body, four digits, CR", [&] { return Shown(frame); });
    Require(FrameChecksum(body) == Reference::Checksum(body), "FrameChecksum sums the character codes", [&] { return Shown(body); });
    if (body.empty() || body.find('\r') != std::string::npos)
        return;
    Require(IsValidFrame(frame), "a built frame is valid", [&] { return Shown(frame); });
    // Any other value in one checksum digit breaks the frame; lower case does not.
    const size_t digits = frame.size() - 5;
    for (size_t i = digits; i < digits + 4; ++i) {
        std::string changed = frame;
        // '0' becomes 'F' and any other digit becomes '0', so the digit's value always changes.
        changed[i] = changed[i] == '0' ? 'F' : '0';
        Require(!IsValidFrame(changed), "a changed checksum digit is caught", [&] { return Shown(changed); });
        if (frame[i] >= 'A' && frame[i] <= 'F') {
            // This overwrites the digit changed above, leaving the frame with only this digit
            // lower-cased, for example 'C' turned into 'c'.
            changed[i] = static_cast<char>(frame[i] - 'A' + 'a');
            Require(IsValidFrame(changed), "lower-case checksum digits are accepted", [&] { return Shown(changed); });
        }
    }
}

void CheckFields(const std::string& text)
{
    const std::optional<int32_t> decimal = Reference::Decimal(text);
    Require(ParseDecimalStrict(text) == decimal, "ParseDecimalStrict", [&] { return Shown(text); });
    // Where the reference finds no decimal, ParseDecimalField must give 0.
    Require(ParseDecimalField(text) == decimal.value_or(0), "ParseDecimalField", [&] { return Shown(text); });
    Require(ParseHexField(text) == Reference::Hex(text), "ParseHexField", [&] { return Shown(text); });
}

void CheckTexts(const std::string& bytes)
{
    Require(IsValidFrame(bytes) == Reference::ValidFrame(bytes), "IsValidFrame", [&] { return Shown(bytes); });
    Require(TextReplyBytes(bytes) == Reference::TextBytes(bytes), "TextReplyBytes", [&] { return Shown(bytes); });
    Require(TrimControl(bytes) == Reference::Trimmed(bytes), "TrimControl", [&] { return Shown(bytes); });

    // Since the input is any byte string, these three checks demand that each of the 256 byte
    // values maps to valid UTF-8 and back unchanged.
    const std::string utf8 = Cp1252ToUtf8(bytes);
    Require(utf8 == Reference::ToUtf8(bytes), "Cp1252ToUtf8 follows the code page", [&] { return Shown(bytes); });
    Require(Reference::IsUtf8(utf8), "Cp1252ToUtf8 gives valid UTF-8", [&] { return Shown(bytes); });
    Require(Utf8ToCp1252(utf8) == bytes, "line bytes survive the way to UTF-8 and back", [&] { return Shown(bytes); });

    // The raw input is also read as UTF-8. Where the reference has a reading, it must match;
    // otherwise only the length bound is checked.
    const std::string back = Utf8ToCp1252(bytes);
    if (const std::optional<std::string> expected = Reference::FromUtf8(bytes))
        Require(back == *expected, "Utf8ToCp1252 follows the code page", [&] { return Shown(bytes); });
    else
        Require(back.size() <= bytes.size(), "Utf8ToCp1252 never grows malformed text", [&] { return Shown(bytes); });
}

void CheckHex(const std::string& bytes)
{
    // Up to four leading bytes are taken big-endian: "\x01\x02" gives 0x102, printed as "102", and
    // an empty input gives 0, printed as "0".
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    // Sixteen bytes hold the at most eight hex digits of a 32-bit value plus the NUL.
    char expected[16];
    std::snprintf(expected, sizeof expected, "%X", value);
    Require(FormatHex(value) == expected, "FormatHex is %X", expected);
    Require(ParseHexField(FormatHex(value)) == value, "FormatHex reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The same bytes feed all four checks, one after the other.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckFrameRoundTrip(bytes);
    CheckFields(bytes);
    CheckTexts(bytes);
    CheckHex(bytes);
    return 0;
}
