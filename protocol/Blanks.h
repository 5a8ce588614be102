#pragma once
// What counts as a blank in text that people type or edit: a control line of the virtual
// board, a line of a parameter file. One rule, so that every reader splits a line alike.

#include <string_view>

// Blank, tab, line feed, vertical tab, form feed, carriage return: the C locale's white space.
constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text without its leading and trailing blanks.
constexpr std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}
