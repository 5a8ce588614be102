#pragma once
// Output building blocks, all independent of the user's locale: JSON objects, board text
// made safe for a terminal, and the numbers and times of recording/LocaleFreeText.h.

#include "recording/LocaleFreeText.h"

#include <cstdint>
#include <string>
#include <string_view>

// text as a JSON string literal, quotes included; control characters, quotes and
// backslashes escaped, bytes that are no valid UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);

// Text from the board (or an adapter) as a terminal may show it: a control character could
// retitle or clear the terminal and a line break would add lines to output that scripts
// take apart, so each is written visibly: "\r", "\n", "\t", "\\" for a backslash, "\x1b"
// for the other C0 controls and DEL, "\u009b" for C1 controls, "\xff" for a byte that is
// no valid UTF-8. Everything else stays as it is.
std::string VisibleText(std::string_view text);

// A JSON object built member by member, in the order added.
class TJsonObject {
public:
    TJsonObject& Add(std::string_view key, std::string_view text);
    TJsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
    TJsonObject& Add(std::string_view key, int64_t number);
    TJsonObject& Add(std::string_view key, int32_t number) { return Add(key, static_cast<int64_t>(number)); }
    TJsonObject& Add(std::string_view key, uint32_t number) { return Add(key, static_cast<int64_t>(number)); }
    TJsonObject& Add(std::string_view key, bool value);
    // value is already JSON (a nested object or a number text).
    TJsonObject& AddRaw(std::string_view key, std::string_view json);
    std::string Text() const { return Body + "}"; }

private:
    std::string Body = "{";
};
