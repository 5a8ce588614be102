#pragma once
// How the main window turns record values into texts, bar positions and label colours;
// independent of the user's locale.

#include <cstdint>
#include <string>

// Hundredths as "%2d,%02d" with a comma ("12,34", " 0,05"); a negative value gets one
// minus sign in front of the whole number ("-1,50", "-0,05").
std::string FormatHundredths(int32_t hundredths);

// Whole units of a hundredths value for a bar: the integer part, 0 for negative values.
int32_t WholeUnits(int32_t hundredths);

// Plain decimal ("%d").
std::string FormatInteger(int32_t value);

// A value put on a bar of range 0..maximum: the nearer end when outside.
int32_t ClampToBar(int32_t value, int32_t maximum);

// What the error label shows for a diagnostic text.
struct TErrorLabelView {
    std::string Text;
    uint32_t Argb;  // font colour
};

// A text is an error text when it contains "rror" (Error, error; not ERROR). The normal
// mode shows only error texts, in red, and leaves the colour as it was otherwise; the
// other mode shows every text, red or black.
TErrorLabelView ErrorLabelView(const std::string& errorText, bool showErrors, uint32_t currentArgb);

inline constexpr uint32_t ErrorRed = 0xFFFF0000;
inline constexpr uint32_t PlainBlack = 0xFF000000;
