#pragma once
// The command line taken apart: global options, the command, its words and its options.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct TCliCommand;

struct TCliArgs {
    std::string Port;                  // -p / --port
    bool Json = false;                 // --json
    bool Unlock = false;               // --unlock: enter the password before the command
    bool Help = false;                 // -h / --help
    const TCliCommand* Command = nullptr;
    std::vector<std::string> HelpTopic;               // words given with --help and no full command
    std::vector<std::string> Operands;                // words after the command name
    std::map<std::string, std::string> Options;       // long option name -> value ("" for flags)

    bool Has(const std::string& option) const { return Options.count(option) != 0; }
    std::string Value(const std::string& option) const;
};

// Parses argv (without the program name). On a usage error the message is returned in
// error, one sentence, and the result is empty.
std::optional<TCliArgs> ParseCommandLine(const std::vector<std::string>& argv, std::string& error);

// A whole positive number of milliseconds or count, locale-free; nothing for other text.
std::optional<long> ParsePositive(const std::string& text, long max);

// Seconds with an optional fraction ("2", "0.5"), locale-free, above 0 and at most max.
std::optional<double> ParseSeconds(const std::string& text, double max);
