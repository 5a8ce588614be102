#pragma once
// Stops a fuzz run when a property does not hold; libFuzzer then keeps the input as a
// reproducer, as it does for a crash.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

inline void Require(bool holds, const char* property, const std::string& detail = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "\nproperty violated: %s\n", property);
    if (!detail.empty())
        std::fprintf(stderr, "  %s\n", detail.c_str());
    std::abort();
}

// The same with a detail that is made only when the property fails: a target checks
// thousands of properties a second, and escaping the input for each would cost more than
// the checks.
template <typename MakeDetail>
    requires std::is_invocable_r_v<std::string, MakeDetail>
inline void Require(bool holds, const char* property, MakeDetail&& makeDetail)
{
    if (!holds)
        Require(false, property, std::string(makeDetail()));
}

// Bytes with anything outside printable ASCII escaped, for messages.
inline std::string Shown(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return '"' + out + '"';
}
