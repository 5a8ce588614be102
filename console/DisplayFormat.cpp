/*
 * Turns numbers into texts with std::to_chars, so no locale takes part, and chooses the error
 * label's text and colour.
 */
#include "console/DisplayFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {
std::string Decimal(int64_t value)
{
    // 24 characters hold any int64, sign included.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
}  // namespace

std::string FormatHundredths(int32_t hundredths)
{
    // Widened first: the magnitude of the smallest int32 does not fit in an int32.
    const int64_t magnitude = std::llabs(int64_t(hundredths));
    // For example, 1234 gives whole "12" and fraction 34, so the result is "12,34"; -5 gives "0"
    // and 5, so the result is "-0,05".
    std::string whole = Decimal(magnitude / 100);
    const int64_t fraction = magnitude % 100;
    std::string text;
    if (hundredths < 0)
        text = "-" + whole;
    else
        text = whole.size() < 2 ? " " + whole : whole;
    text += ',';
    text += char('0' + fraction / 10);
    text += char('0' + fraction % 10);
    return text;
}

int32_t WholeUnits(int32_t hundredths)
{
    // Division truncates toward zero, so 199 gives 1 and -50 gives 0.
    return hundredths < 0 ? 0 : hundredths / 100;
}

std::string FormatInteger(int32_t value)
{
    return Decimal(value);
}

int32_t ClampToBar(int32_t value, int32_t maximum)
{
    return std::clamp(value, int32_t(0), maximum);
}

TErrorLabelView ErrorLabelView(const std::string& errorText, bool showErrors, uint32_t currentArgb)
{
    // The search is case sensitive, so "ERROR" is not marked.
    const bool marked = errorText.find("rror") != std::string::npos;
    // When showErrors is set, a non-error text becomes an empty text in the colour the label
    // already had.
    if (showErrors)
        return marked ? TErrorLabelView{errorText, ErrorRed} : TErrorLabelView{std::string(), currentArgb};
    return {errorText, marked ? ErrorRed : PlainBlack};
}
