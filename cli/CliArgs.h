#pragma once
// The command line taken apart: global options, the command, its operand and its options.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct TCliCommand;

struct TCliArgs {
    std::string Port;                  // -p / --port
    bool Json = false;                 // --json
    bool Unlock = false;               // --unlock: enter the password before the command
    const TCliCommand* Command = nullptr;
    std::vector<std::string> Operands;                // the command's operand, when it has one
    std::map<std::string, std::string> Options;       // long option name -> value ("" for flags)
    // Help or version text that was asked for; when set, no command runs and the tool
    // prints it and ends with 0.
    std::string Print;

    bool Has(const std::string& option) const { return Options.count(option) != 0; }
    std::string Value(const std::string& option) const;
};

// Parses argv (without the program name). On a usage error the message is returned in
// error, one sentence, and the result is empty.
std::optional<TCliArgs> ParseCommandLine(const std::vector<std::string>& argv, std::string& error);

// The tool's help, as --help prints it.
std::string ToolHelp();

// True for what -p takes: a COM name (COM1 to COM16, or another that the port directory
// or /dev holds) or the absolute path of a device.
bool IsPortArgument(const std::string& port);

// A whole positive number of milliseconds or count, locale-free; nothing for other text.
std::optional<long> ParsePositive(const std::string& text, long max);

// Seconds with an optional fraction ("2", "0.5"), locale-free, above 0 and at most max.
std::optional<double> ParseSeconds(const std::string& text, double max);
