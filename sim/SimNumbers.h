#pragma once
// Numbers typed on the command line or the control channel, read without the locale.

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

inline constexpr int SimMaxDelayMs = 60'000;
inline constexpr int SimMaxUnplugMs = 600'000;
inline constexpr double SimMaxTimeScale = 1000.0;

// A decimal integer that fills the whole text and lies within [min, max].
template <typename T>
bool ParseSimInteger(std::string_view text, T& out, T min = std::numeric_limits<T>::min(),
                     T max = std::numeric_limits<T>::max())
{
    T value {};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        return false;
    out = value;
    return true;
}

// A finite decimal number that fills the whole text and lies within [min, max].
inline bool ParseSimReal(std::string_view text, double& out, double min, double max)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < min || value > max)
        return false;
    out = value;
    return true;
}

inline bool ParseSimProbability(std::string_view text, double& out)
{
    return ParseSimReal(text, out, 0.0, 1.0);
}

// A time scale above 0 and up to SimMaxTimeScale.
inline bool ParseSimTimeScale(std::string_view text, double& out)
{
    double value = 0;
    if (!ParseSimReal(text, value, 0.0, SimMaxTimeScale) || value <= 0)
        return false;
    out = value;
    return true;
}
