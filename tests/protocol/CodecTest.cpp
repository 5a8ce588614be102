/*
 * Checks the frame codec against fixed byte strings. A request frame is its body, then the 16-bit
 * sum of the body's characters as four upper-case hex digits, then a carriage return. A reply is
 * judged by the same sum up to its first carriage return. The same checks pin down how high bytes
 * count in the sum, how numeric fields parse, and which bytes of a text reply are kept.
 */
#include "protocol/Codec.h"
#include "protocol/Protocol.h"

#include <gtest/gtest.h>

namespace {

// Renders bytes as upper-case two-digit hex with single blanks between them, so expected wire
// frames read plainly; an empty input gives an empty string.
std::string Hex(const std::string& bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += Digits[b >> 4];
        out += Digits[b & 15];
    }
    return out;
}

TEST(Codec, RequestFramesMatchTheWorkedExamples)
{
    // 'S' plus fifteen "0," pairs sums 83 + 15 × (48 + 44) = 1463, which is 0x05B7, hence the tail
    // "05B7\r".
    std::string fifteenZeros = "S";
    for (int i = 0; i < 15; ++i)
        fifteenZeros += "0,";
    // Worked examples: "C" sums to 67 = 0x0043, so its frame is C, "0043" and CR; "O10 " sums 79 +
    // 49 + 48 + 32 = 208 = 0x00D0.
    struct Case {
        std::string body;
        uint16_t sum;
        std::string wire;
    } cases[] = {
        {"C", 67, "43 30 30 34 33 0D"},
        {"O10 ", 208, "4F 31 30 20 30 30 44 30 0D"},
        {"Q9999", 309, "51 39 39 39 39 30 31 33 35 0D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TDRV_Protocol::Checksum(c.body), c.sum) << c.body;
        EXPECT_EQ(Hex(BuildFrame(c.body)), c.wire) << c.body;
    }
    EXPECT_EQ(TDRV_Protocol::Checksum(fifteenZeros), 1463);
    EXPECT_EQ(BuildFrame(fifteenZeros), fifteenZeros + "05B7\r");
}

// "S10084\r" passes because 'S' + '1' = 83 + 49 = 132 = 0x84. Bytes after the first CR are
// ignored, lower-case hex digits pass, a missing CR fails, and in the last case only "S10085" is
// judged, whose sum does not match.
TEST(Codec, RepliesAreJudgedUpToTheFirstCarriageReturn)
{
    struct Case {
        std::string reply;
        bool valid;
    } cases[] = {
        {"S10084\r", true},
        {"Z005a\r", true},
        {"S1008G\r", false},
        {"X0058\r", true},
        {"0058\r", false},
        {"S10084\rmore bytes", true},
        {"", false},
        {"S10084", false},
        {"S1 084\r", false},
        {"S1+084\r", false},
        {"S10085\r\rS10084\r", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDRV_Protocol::CheckReply(c.reply), c.valid) << c.reply;
}

TEST(Codec, ChecksumWrapsAtSixteenBitsAndSumsHighBytesAsWindows1252)
{
    // 257 bytes 0xFF sum to 65535; one byte more wraps the sum.
    const std::string ffs(257, '\xFF');
    EXPECT_EQ(FrameChecksum(ffs), 65535);
    EXPECT_EQ(FrameChecksum(ffs + "\x02"), 1);
    // Byte 0x80 is the euro sign, U+20AC.
    EXPECT_EQ(FrameChecksum("\x80"), 0x20AC);
    EXPECT_TRUE(IsValidFrame(BuildFrame("M\x80\x9F text")));
    // Digits that are no hexadecimal read as 0: valid only for a body that sums to 0.
    EXPECT_TRUE(IsValidFrame(ffs + "\x01" + " +-G\r"));
    EXPECT_FALSE(IsValidFrame(ffs + "\x02" + " +-G\r"));
}

// Decimal fields allow leading blanks and one sign; trailing text, a bare sign, a prefix or a
// value outside int32 gives 0. Hex fields take either case but no sign, blank, prefix or more than
// 32 bits.
TEST(Codec, FieldConversions)
{
    struct Case {
        std::string text;
        int32_t value;
    } decimals[] = {
        {"1200", 1200}, {"  -5", -5}, {"+7", 7}, {"12a", 0}, {"", 0}, {"5 ", 0}, {"-", 0},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", 0},
        {"0x10", 0}, {"$10", 0}, {"+-1", 0}, {" ", 0},
    };
    for (const Case& c : decimals)
        EXPECT_EQ(ParseDecimalField(c.text), c.value) << '"' << c.text << '"';
    struct HexCase {
        std::string text;
        uint32_t value;
    } hexes[] = {
        {"1F0", 0x1F0}, {"3f0", 0x3F0}, {"230", 0x230}, {"-1", 0}, {"", 0}, {" 1", 0},
        {"FFFFFFFF", 0xFFFFFFFF}, {"100000000", 0}, {"0x10", 0},
    };
    for (const HexCase& c : hexes)
        EXPECT_EQ(ParseHexField(c.text), c.value) << '"' << c.text << '"';
}

TEST(Codec, TextRepliesDropTheLeadAndTheLastSixBytes)
{
    // "MDRV-24 X1234\r" loses its lead 'M' and the six-byte tail "X1234\r"; with exactly six bytes
    // after the lead, nothing is left.
    EXPECT_EQ(TextReplyBytes("MDRV-24 X1234\r"), "DRV-24 ");
    EXPECT_EQ(TextReplyBytes("M_1234\r"), "");
    EXPECT_EQ(TextReplyBytes("MA_1234\r"), "A");
    EXPECT_EQ(TrimControl(" \t ok \r\n"), "ok");
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC"), "\x80");
}

}  // namespace
