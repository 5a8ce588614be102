#pragma once
// Numbers and times as text, the same in every locale: what files and scripts read.

#include <chrono>
#include <cstdint>
#include <string>

// A decimal integer: "-42".
std::string Decimal(int64_t value);

// A whole number of hundredths as a decimal with two places: 1234 -> "12.34", -5 -> "-0.05".
std::string Hundredths(int32_t value);

// UTC time with milliseconds, ISO 8601: "2026-12-15T23:59:01.123Z".
std::string IsoTime(std::chrono::system_clock::time_point time);
