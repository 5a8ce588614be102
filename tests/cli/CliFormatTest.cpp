#include "cli/CliFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(CliFormat, JsonStringsEscapeWhatWouldBreakTheObject)
{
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
    EXPECT_EQ(TJsonObject().Add("a", "x").Add("n", int32_t{-3}).Add("b", true).AddRaw("o", "{}").Text(),
              "{\"a\":\"x\",\"n\":-3,\"b\":true,\"o\":{}}");
}

}  // namespace
