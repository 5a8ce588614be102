#pragma once
// Output building blocks, all independent of the user's locale: JSON objects, decimal
// numbers and ISO 8601 times.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// text as a JSON string literal, quotes included; control characters, quotes and
// backslashes escaped, bytes that are no valid UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);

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

// A whole number of hundredths as a decimal with two places: 1234 -> "12.34", -5 -> "-0.05".
std::string Hundredths(int32_t value);

// A decimal integer, without locale.
std::string Decimal(int64_t value);

// UTC time with milliseconds: "2026-12-15T23:59:01.123Z".
std::string IsoTime(std::chrono::system_clock::time_point time);
