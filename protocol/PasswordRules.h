#pragma once
// The characters a board password may contain and its longest length, without Qt, for
// the dialog's entry filter and the command-line tool alike.

#include <string>
#include <string_view>

// The four groups of allowed characters; the board accepts nothing else in a password.
inline constexpr std::string_view PasswordUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view PasswordLower = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view PasswordDigits = "01234567890";
inline constexpr std::string_view PasswordSigns = "!$%&()?^#@.,;:<>+-[]";

// The longest password the board stores; the dialog, the tool and the virtual board all
// take it from here.
inline constexpr int PasswordMaxLength = 11;

// The four groups joined in order; used only as a set of allowed characters.
inline std::string PasswordCharacterSet()
{
    std::string set;
    for (const std::string_view group : {PasswordUpper, PasswordLower, PasswordDigits, PasswordSigns})
        set += group;
    return set;
}

// True when c belongs to one of the four groups.
constexpr bool IsPasswordChar(char c)
{
    for (const std::string_view group : {PasswordUpper, PasswordLower, PasswordDigits, PasswordSigns})
        if (group.find(c) != std::string_view::npos)
            return true;
    return false;
}
