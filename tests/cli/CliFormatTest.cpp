/*
 * Checks the two text formatters the CLI applies to board text: JsonString, which quotes a string
 * as a JSON literal, and VisibleText, which keeps printable UTF-8 but turns every control
 * character and stray byte into a visible escape. A chained TJsonObject is checked too. Each case
 * pairs the raw input with the exact expected output.
 */
#include "cli/CliFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(CliFormat, JsonStringsEscapeWhatWouldBreakTheObject)
{
    // Bytes that are not valid UTF-8 become U+FFFD, one per byte, so the cut sequence "\xE2\x82"
    // yields two replacement characters.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\path", "\"C:\\\\path\""},
        {"line\nnext\ttab\r", "\"line\\nnext\\ttab\\r\""},
        {std::string("nul\0bell\a", 9), "\"nul\\u0000bell\\u0007\""},
        {"40\xC2\xB0" "C \xE2\x82\xAC", "\"40\xC2\xB0" "C \xE2\x82\xAC\""},  // valid UTF-8 stays
        {"bad \xB0 byte", "\"bad \xEF\xBF\xBD byte\""},                     // a lone Latin-1 byte
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& [text, json] : cases)
        EXPECT_EQ(JsonString(text), json) << text;
    // Strings are quoted, numbers and booleans written bare, AddRaw text inserted unchanged, and
    // keys kept in the order added.
    EXPECT_EQ(TJsonObject().Add("a", "x").Add("n", int32_t{-3}).Add("b", true).AddRaw("o", "{}").Text(),
              "{\"a\":\"x\",\"n\":-3,\"b\":true,\"o\":{}}");
}

TEST(CliFormat, BoardTextShowsEveryControlCharacterVisibly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Motor 40\xC2\xB0" "C \xE2\x82\xAC", "Motor 40\xC2\xB0" "C \xE2\x82\xAC"},  // printable UTF-8 stays
        {"a\tb\r\nc", "a\\tb\\r\\nc"},
        {"C:\\path", "C:\\\\path"},  // a backslash doubles, so that no escape is ambiguous
        {"\x1b]0;x\x07\x7f", "\\x1b]0;x\\x07\\x7f"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"csi \xC2\x9B" "2J", "csi \\u009b2J"},  // a C1 control, which some terminals obey
        {"bad \xB0 byte", "bad \\xb0 byte"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(VisibleText(text), shown) << text;
}

}  // namespace
