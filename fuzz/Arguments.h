#pragma once
// Fuzz input as a command line: the arguments are the pieces between NUL bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> SplitArguments(const uint8_t* data, size_t size, size_t max = 64)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            args.back() += static_cast<char>(data[i]);
        } else if (args.size() < max) {
            args.emplace_back();
        } else {
            break;
        }
    }
    return args;
}

// True when one of the arguments contains text.
inline bool ArgumentsContain(const std::vector<std::string>& args, std::string_view text)
{
    for (const std::string& arg : args)
        if (arg.find(text) != std::string::npos)
            return true;
    return false;
}
