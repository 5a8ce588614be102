#include "cli/CliArgs.h"

#include "cli/CliCommands.h"
#include "serial/PortNames.h"

#include <algorithm>
#include <charconv>

namespace {

enum class TValueKind { Flag, Text, Positive, Seconds };

struct TOptionSpec {
    const char* Long;
    const char* Short;  // null when there is none
    TValueKind Kind;
    long Max;           // for Positive and Seconds
};

// Every option of the tool; which command may use which is the command table's business.
constexpr TOptionSpec OptionSpecs[] = {
    {"--port", "-p", TValueKind::Text, 0},
    {"--json", nullptr, TValueKind::Flag, 0},
    {"--unlock", nullptr, TValueKind::Flag, 0},
    {"--help", "-h", TValueKind::Flag, 0},
    {"--watch", nullptr, TValueKind::Flag, 0},
    {"--interval", nullptr, TValueKind::Positive, 3'600'000},
    {"--count", nullptr, TValueKind::Positive, 1'000'000'000},
    {"--csv", nullptr, TValueKind::Text, 0},
    {"--output", "-o", TValueKind::Text, 0},
    {"--verify", nullptr, TValueKind::Flag, 0},
    {"--wait", nullptr, TValueKind::Flag, 0},
    {"--timeout", nullptr, TValueKind::Seconds, 3600},
    {"--for", nullptr, TValueKind::Seconds, 600},
};

const TOptionSpec* FindOption(const std::string& name)
{
    for (const TOptionSpec& spec : OptionSpecs)
        if (name == spec.Long || (spec.Short && name == spec.Short))
            return &spec;
    return nullptr;
}

const TCliCommand* FindCommand(const std::vector<std::string>& words, size_t& used)
{
    for (size_t count : {size_t{2}, size_t{1}}) {
        if (words.size() < count)
            continue;
        std::string name = words[0];
        if (count == 2)
            name += " " + words[1];
        for (const TCliCommand& command : CliCommands()) {
            if (name == command.Name) {
                used = count;
                return &command;
            }
        }
    }
    return nullptr;
}

// The second words of the commands that begin with first ("get, set" for "params").
std::string SubcommandsOf(const std::string& first)
{
    std::string list;
    const std::string prefix = first + " ";
    for (const TCliCommand& command : CliCommands()) {
        const std::string name = command.Name;
        if (name.rfind(prefix, 0) == 0)
            list += (list.empty() ? "" : " or ") + name.substr(prefix.size());
    }
    return list;
}

bool CheckValue(const TOptionSpec& spec, const std::string& value, std::string& error)
{
    const std::string name = spec.Long;
    switch (spec.Kind) {
    case TValueKind::Flag:
        return true;
    case TValueKind::Text:
        if (value.empty()) {
            error = name + " needs a value";
            return false;
        }
        return true;
    case TValueKind::Positive:
        if (!ParsePositive(value, spec.Max)) {
            error = name + " needs a whole number from 1 to " + std::to_string(spec.Max) + ", not '" + value + "'";
            return false;
        }
        return true;
    case TValueKind::Seconds:
        if (!ParseSeconds(value, static_cast<double>(spec.Max))) {
            error = name + " needs a number of seconds above 0 and at most " + std::to_string(spec.Max)
                + " (such as 2 or 0.5), not '" + value + "'";
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace

std::string TCliArgs::Value(const std::string& option) const
{
    const auto found = Options.find(option);
    return found == Options.end() ? std::string() : found->second;
}

std::optional<long> ParsePositive(const std::string& text, long max)
{
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(const std::string& text, double max)
{
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars also takes "inf", "nan" and exponents; plain digits and one dot only.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !(value > 0) || value > max)
        return std::nullopt;
    return value;
}

std::optional<TCliArgs> ParseCommandLine(const std::vector<std::string>& argv, std::string& error)
{
    TCliArgs args;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& token = argv[i];
        if (optionsEnded || token.size() < 2 || token[0] != '-') {
            words.push_back(token);
            continue;
        }
        if (token == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = token;
        std::optional<std::string> attached;
        if (const size_t equals = token.find('='); token.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = token.substr(0, equals);
            attached = token.substr(equals + 1);
        }
        const TOptionSpec* spec = FindOption(name);
        if (!spec) {
            error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        std::string value;
        if (spec->Kind == TValueKind::Flag) {
            if (attached) {
                error = std::string(spec->Long) + " takes no value";
                return std::nullopt;
            }
        } else if (attached) {
            value = *attached;
        } else if (i + 1 < argv.size()) {
            value = argv[++i];
        } else {
            error = std::string(spec->Long) + " needs a value";
            return std::nullopt;
        }
        if (!CheckValue(*spec, value, error))
            return std::nullopt;
        const std::string key = spec->Long;
        if (key == "--port") {
            if (!args.Port.empty()) {
                error = "--port is given twice";
                return std::nullopt;
            }
            args.Port = value;
        } else if (key == "--json") {
            args.Json = true;
        } else if (key == "--unlock") {
            args.Unlock = true;
        } else if (key == "--help") {
            args.Help = true;
        } else if (!args.Options.emplace(key, value).second) {
            error = key + " is given twice";
            return std::nullopt;
        }
    }

    size_t used = 0;
    args.Command = FindCommand(words, used);
    if (args.Help) {
        // Help needs no valid rest: it explains what was asked about.
        args.HelpTopic = words;
        return args;
    }
    if (!args.Command) {
        if (words.empty())
            error = "no command given; 'voreldrv-cli --help' lists the commands";
        else if (const std::string subcommands = SubcommandsOf(words[0]); !subcommands.empty())
            error = "'" + words[0] + "' needs " + subcommands + " after it";
        else
            error = "unknown command '" + words[0] + "'; 'voreldrv-cli --help' lists the commands";
        return std::nullopt;
    }
    const TCliCommand& command = *args.Command;
    const std::string name = command.Name;
    args.Operands.assign(words.begin() + static_cast<std::ptrdiff_t>(used), words.end());

    const int operands = static_cast<int>(args.Operands.size());
    if (operands < command.MinOperands || operands > command.MaxOperands) {
        error = "wrong number of arguments for '" + name + "'; usage: voreldrv-cli "
            + std::string(command.NeedsPort ? "-p COMn " : "") + name
            + (*command.Synopsis ? " " : "") + command.Synopsis;
        return std::nullopt;
    }
    if (!command.Choices.empty() && operands > 0
        && std::find(command.Choices.begin(), command.Choices.end(), args.Operands[0]) == command.Choices.end()) {
        std::string choices;
        for (const std::string& choice : command.Choices)
            choices += (choices.empty() ? "" : ", ") + choice;
        error = "'" + name + "' takes one of " + choices + ", not '" + args.Operands[0] + "'";
        return std::nullopt;
    }
    for (const auto& [option, value] : args.Options) {
        if (std::find(command.Options.begin(), command.Options.end(), option) == command.Options.end()) {
            error = option + " does not apply to '" + name + "'";
            return std::nullopt;
        }
    }
    for (const std::string& option : command.Required) {
        if (!args.Has(option)) {
            error = "'" + name + "' needs " + option;
            return std::nullopt;
        }
    }
    if (args.Json && !command.Reads) {
        error = "--json applies to the reading commands only, not to '" + name + "'";
        return std::nullopt;
    }
    if (args.Unlock && !command.NeedsPort) {
        error = "--unlock applies to the commands that talk to a board, not to '" + name + "'";
        return std::nullopt;
    }
    if (command.NeedsPort) {
        if (args.Port.empty()) {
            error = "'" + name + "' needs the port, as in 'voreldrv-cli -p COM3 " + name + "'";
            return std::nullopt;
        }
        if (!HasComPrefix(args.Port) || ComNumber(args.Port) < 1) {
            error = "'" + args.Port + "' is no port name; give COM and a number, as 'voreldrv-cli ports' lists them";
            return std::nullopt;
        }
    }
    return args;
}
