/*
 * Formats integers, hundredths and UTC times with to_chars and snprintf, so the text never depends
 * on the locale.
 */
#include "recording/LocaleFreeText.h"

#include <charconv>
#include <cstdio>
#include <ctime>

std::string Decimal(int64_t value)
{
    char buffer[24];
    // 24 characters hold any int64_t, since the longest, -9223372036854775808, has 20.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Hundredths(int32_t value)
{
    // The value is widened first so that negating INT32_MIN cannot overflow; -5 gives magnitude 5,
    // fraction "05" and result "-0.05".
    const int64_t wide = value;
    const int64_t magnitude = wide < 0 ? -wide : wide;
    std::string fraction = Decimal(magnitude % 100);
    if (fraction.size() < 2)
        fraction.insert(0, "0");
    return (wide < 0 ? "-" : "") + Decimal(magnitude / 100) + "." + fraction;
}

std::string IsoTime(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    int64_t rest = millis % 1000;
    // Before 1970 the remainder is negative: -1 ms gives seconds -1 and rest 999.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    // Only digits and fixed signs: snprintf's %d does not depend on the locale.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(rest));
    return buffer;
}
