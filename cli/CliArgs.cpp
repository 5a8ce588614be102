/*
 * Turns the tool's arguments into a TCliArgs with CLI11. TParser builds a CLI11 app tree from the
 * command table and adds each command's options from OptionTable through InfoOf. ParseCommandLine
 * makes a fresh TParser for each call and lets CLI11 parse. It then checks what CLI11 is not told:
 * leftover words, a group without its subcommand, operand choices, repeated or ill-formed option
 * values, required options, and whether --json, --unlock and the port fit the command. Each failed
 * check puts one sentence in error and returns no result; help and version requests come back as
 * Print text.
 */
#include "cli/CliArgs.h"

#include "cli/CliCommands.h"
#include "serial/PortNames.h"
#include "version/Version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>

namespace {

// Flag takes no value, Text takes any non-empty one, Positive takes a whole number from 1 to Max,
// and Seconds takes a decimal above 0 and at most Max; ValueProblem checks each kind.
enum class TValueKind { Flag, Text, Positive, Seconds };

// A row's Long must equal the names that the command table lists in Options, because InfoOf finds
// rows by it.
struct TOptionInfo {
    const char* Names;  // as CLI11 takes them: "-o,--output"
    const char* Long;   // the key in TCliArgs::Options
    TValueKind Kind;
    long Max;           // for Positive and Seconds
    const char* Type;   // the value's name in the help
    const char* Help;
};

// Every option of a command; which command takes which is the command table's business.
constexpr TOptionInfo OptionTable[] = {
    {"--watch", "--watch", TValueKind::Flag, 0, "", "a row for every status poll the board answers,\nuntil Ctrl-C"},
    {"--interval", "--interval", TValueKind::Positive, 3'600'000, "MS",
     "at most one row per MS milliseconds (1 to 3600000),\nthe newest answered poll"},
    {"--count", "--count", TValueKind::Positive, 1'000'000'000, "N", "stop after N rows (implies --watch)"},
    {"--csv", "--csv", TValueKind::Text, 0, "FILE", "append the rows to FILE as CSV; - for standard output"},
    {"-o,--output", "--output", TValueKind::Text, 0, "FILE.pa1", "write the parameters to a parameter file"},
    {"--verify", "--verify", TValueKind::Flag, 0, "", "read the parameters back and compare them"},
    {"--wait", "--wait", TValueKind::Flag, 0, "", "wait until the position is reached (stop: until\nthe motor stands)"},
    {"--timeout", "--timeout", TValueKind::Seconds, 3600, "SECONDS", "how long --wait waits at most (default 60)"},
    {"--for", "--for", TValueKind::Seconds, 600, "SECONDS", "how long the jog is held (at most 600)"},
};

// A linear search; a command that lists a name missing from OptionTable makes the TParser
// constructor throw, so every parse and ToolHelp fail until the table has that name.
const TOptionInfo& InfoOf(const std::string& longName)
{
    for (const TOptionInfo& info : OptionTable)
        if (longName == info.Long)
            return info;
    throw std::logic_error("no option " + longName);
}

// One sentence when value does not fit the option, else empty.
std::string ValueProblem(const TOptionInfo& info, const std::string& value)
{
    const std::string name = info.Long;
    switch (info.Kind) {
    case TValueKind::Flag:
        return {};
    case TValueKind::Text:
        // An empty text value, as from "--csv=", is refused with "--csv needs a value".
        return value.empty() ? name + " needs a value" : std::string();
    case TValueKind::Positive:
        // With --interval's Max of 3600000, "0", "3600001" and "5ms" are refused and "250" passes.
        if (!ParsePositive(value, info.Max))
            return name + " needs a whole number from 1 to " + std::to_string(info.Max) + ", not '" + value + "'";
        return {};
    case TValueKind::Seconds:
        // For --for with Max 600, "0", "-1" and "1e2" are refused, while "0.5" and "600" pass.
        if (!ParseSeconds(value, static_cast<double>(info.Max)))
            return name + " needs a number of seconds above 0 and at most " + std::to_string(info.Max)
                + " (such as 2 or 0.5), not '" + value + "'";
        return {};
    }
    // Reached only for a value outside the enum.
    return {};
}

// A valued option without a variable: its values are read from its results, so that one
// given twice is noticed rather than silently overwritten.
CLI::Option* AddValued(CLI::App& app, const char* names, const char* type, const std::string& help)
{
    // expected(1) gives each occurrence exactly one value, and TakeAll keeps the values of every
    // occurrence, so results() of an option given twice holds two values and ParseCommandLine
    // reports the repeat.
    return app.add_option(names, help)->type_name(type)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// A flag, counted when given.
CLI::Option* AddFlag(CLI::App& app, const char* names, const std::string& help)
{
    // "--json=no" would read as the flag given; a flag takes no value at all.
    return app.add_flag(names, help)->disable_flag_override();
}

// A filter that accepts everything returns every subcommand of app in the order added, with "help"
// included for the tool.
std::vector<CLI::App*> AllSubcommands(CLI::App& app)
{
    return app.get_subcommands([](CLI::App*) { return true; });
}

// The command line as CLI11 sees it: the global options on the tool, one subcommand per
// command (two levels for "params get" and "password change"), and "help".
struct TParser {
    // The root app: every other CLI11 app and option belongs to it, so the pointers below stay
    // valid only while this TParser lives.
    CLI::App Tool{"voreldrv-cli: the motor controller board from the command line.", "voreldrv-cli"};
    CLI::Option* Port = nullptr;
    CLI::Option* Json = nullptr;
    CLI::Option* Unlock = nullptr;
    CLI::App* Help = nullptr;
    // The words after "help", such as {"params", "set"}; empty for a bare "help".
    std::vector<std::string> HelpTopic;
    // One per entry of CliCommands(): Operand is the variable CLI11 writes the operand into, and
    // Options maps each long name to its CLI11 option.
    struct TCommandApp {
        const TCliCommand* Command;
        CLI::App* App;
        std::vector<std::string> Operand;
        std::map<std::string, CLI::Option*> Options;
    };
    std::vector<TCommandApp> Commands;
    // A group app is created by the first two-word command of that group and reused by the later
    // ones.
    std::map<std::string, CLI::App*> Groups;  // "params", "password"

    TParser()
    {
        Tool.set_help_flag("-h,--help", "this help; 'voreldrv-cli COMMAND --help' explains\none command");
        Tool.set_version_flag("--version", std::string("voreldrv-cli ") + VORELDRV_VERSION, "the program's name and version");
        // At most one command may follow the tool's own options.
        Tool.require_subcommand(0, 1);
        // Unknown words are kept for remaining() instead of failing inside CLI11, so ExtraProblem
        // can word the message.
        Tool.allow_extras();
        Tool.get_formatter()->column_width(24);
        Port = AddValued(Tool, "-p,--port", "PORT",
                         "the board's port: COM1 to COM16, another COM name\n"
                         "that the port directory holds, or a device path\nsuch as /dev/ttyUSB0");
        Unlock = AddFlag(Tool, "--unlock", "enter the password first (read from the terminal\n"
                                           "without echo, or the first line of standard input);\n"
                                           "never on the command line");
        Json = AddFlag(Tool, "--json", "one JSON object per result, for scripts (reading\ncommands)");

        for (const TCliCommand& command : CliCommands()) {
            const std::string name = command.Name;
            CLI::App* parent = &Tool;
            std::string leaf = name;
            // A two-word name such as "params get" is split into the group "params" and the leaf
            // "get"; any group other than "params" gets the password description.
            if (const size_t blank = name.find(' '); blank != std::string::npos) {
                const std::string group = name.substr(0, blank);
                leaf = name.substr(blank + 1);
                if (!Groups.count(group)) {
                    CLI::App* app = Tool.add_subcommand(group, group == "params" ? "read or write the parameters"
                                                                                  : "change the board's password");
                    // The group may stand alone on the command line, which ParseCommandLine then
                    // reports by name; fallthrough hands options the group does not know back to
                    // the tool.
                    app->require_subcommand(0, 1)->fallthrough();
                    Groups[group] = app;
                }
                parent = Groups[group];
            }
            CLI::App* app = parent->add_subcommand(leaf, command.Summary);
            // The tool's own options may stand before or after the command.
            const std::string globals = command.NeedsPort
                ? std::string("Also takes -p PORT (needed), --unlock") + (command.Reads ? ", --json" : "")
                : std::string("Also takes --json");
            app->footer(globals + "; 'voreldrv-cli --help' explains them.\n\n" + command.Help);
            app->fallthrough();
            TCommandApp entry{&command, app, {}, {}};
            Commands.push_back(std::move(entry));
        }
        // The options are added once every entry stands, so that the operand's vector keeps its place.
        for (TCommandApp& entry : Commands) {
            const TCliCommand& command = *entry.Command;
            if (command.Operand) {
                // Without choices the file operand's help is used; the choices {"fwd", "rev"} give
                // "one of fwd, rev", with a blank before the first choice and commas before the
                // rest.
                std::string help = command.Choices.empty() ? "the parameter file to write" : "one of";
                for (const std::string& choice : command.Choices)
                    help += (&choice == &command.Choices.front() ? " " : ", ") + choice;
                // CLI11 keeps a reference to entry.Operand and fills it during parse; required()
                // makes a missing operand a CLI11 parse error.
                entry.App->add_option(command.Operand, entry.Operand, help)->required()->expected(1);
            }
            for (const std::string& option : command.Options) {
                const TOptionInfo& info = InfoOf(option);
                entry.Options[option] = info.Kind == TValueKind::Flag ? AddFlag(*entry.App, info.Names, info.Help)
                                                                      : AddValued(*entry.App, info.Names, info.Type, info.Help);
            }
        }
        // Its COMMAND option takes every remaining word, so "help params set" reaches AppOf as two
        // words.
        Help = Tool.add_subcommand("help", "this help, or the help of one command: help COMMAND");
        Help->add_option("COMMAND", HelpTopic, "the command to explain");
        Help->fallthrough();
        // Set last: a subcommand made later would take it over as its own.
        Tool.footer(ToolHelpFooter());
    }

    // The app of the command named by words ("params", "params set"), or null.
    CLI::App* AppOf(const std::vector<std::string>& words, std::string& chain)
    {
        // Walks the words from the tool down, picking the subcommand of that name at each level;
        // the help command is never a topic, so "help help" finds nothing.
        CLI::App* app = &Tool;
        chain = "voreldrv-cli";
        for (const std::string& word : words) {
            CLI::App* sub = nullptr;
            for (CLI::App* candidate : AllSubcommands(*app))
                if (candidate->get_name() == word && candidate != Help)
                    sub = candidate;
            if (!sub)
                return nullptr;
            // chain collects the names above the final app: for {"params", "set"} it ends as
            // "voreldrv-cli params", and the caller appends "set".
            if (app != &Tool)
                chain += " " + app->get_name();
            app = sub;
        }
        // With no words the result is the tool itself, which is how a bare "help" prints the
        // tool's help.
        return app;
    }
};

// "unknown option '--x'" or "unexpected argument 'x'" for what no command took.
std::string ExtraProblem(const std::string& extra, const TCliCommand* command)
{
    const std::string where = command ? std::string(" for '") + command->Name + "'" : std::string();
    // A word of two or more characters starting with '-' counts as an option and is named without
    // any "=value", so "--colour=red" becomes "unknown option '--colour'"; a lone "-" counts as an
    // argument.
    if (extra.size() > 1 && extra[0] == '-')
        return "unknown option '" + extra.substr(0, extra.find('=')) + "'" + where
            + "; 'voreldrv-cli " + (command ? std::string(command->Name) + " " : "") + "--help' lists the options";
    // Without a parsed command, the first leftover word is taken as a mistyped command.
    if (!command)
        return "unknown command '" + extra + "'; 'voreldrv-cli --help' lists the commands";
    return "unexpected argument '" + extra + "'" + where;
}

}  // namespace

// Gives an empty string both for an option not given and for one stored with an empty value, so
// only Has tells the two apart.
std::string TCliArgs::Value(const std::string& option) const
{
    const auto found = Options.find(option);
    return found == Options.end() ? std::string() : found->second;
}

bool IsPortArgument(const std::string& port)
{
    // Past the first three characters at least one character must follow, each an ASCII letter,
    // digit, '_' or '-': "COM3" and "COM_usb-1" pass, while "COM", "COM3/x" and "COM 3" do not.
    if (IsDevicePath(port))
        return true;
    // The name becomes one component of a path in the port directory and in /dev.
    return HasComPrefix(port) && port.size() > 3 && std::all_of(port.begin() + 3, port.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
           });
}

// from_chars in base 10 takes no '+' sign, no leading blank and no trailing text, and it reports
// overflow as an error. So "+5", " 5", "5s" and a number too large for long are all refused, as is
// anything outside 1 to max.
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
    // "1.2.3" passes the character check, but from_chars stops at the second dot, so stop differs
    // from end; "." fails in from_chars itself, and "0" fails the test for a value above 0.
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !(value > 0) || value > max)
        return std::nullopt;
    return value;
}

// Builds a whole parser only for its help text, the same text that --help gives with no command.
std::string ToolHelp()
{
    return TParser().Tool.help();
}

std::optional<TCliArgs> ParseCommandLine(const std::vector<std::string>& argv, std::string& error)
{
    TParser parser;
    TCliArgs args;
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(argv.rbegin(), argv.rend());
        parser.Tool.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CLI11's help() follows the last parsed subcommand, so "status --help" prints the help of
        // status and a bare --help prints the tool's help.
        args.Print = parser.Tool.help();
        return args;
    } catch (const CLI::CallForVersion& version) {
        // what() holds the text given to set_version_flag: "voreldrv-cli " followed by the
        // version.
        args.Print = std::string(version.what()) + "\n";
        return args;
    } catch (const CLI::ParseError& failure) {
        // Any other CLI11 failure, such as a missing operand, passes on CLI11's own message.
        error = failure.what();
        return std::nullopt;
    }

    if (parser.Help->parsed()) {
        std::string chain;
        CLI::App* topic = parser.AppOf(parser.HelpTopic, chain);
        // AppOf returns null only after reading at least one word, so front() has a word to name.
        if (!topic) {
            error = "no command '" + parser.HelpTopic.front() + "'; 'voreldrv-cli --help' lists the commands";
            return std::nullopt;
        }
        // The formatter itself: help() would explain the help command, which was parsed.
        args.Print = parser.Tool.get_formatter()->make_help(topic, topic == &parser.Tool ? "voreldrv-cli" : chain + " " + topic->get_name(),
                                                            CLI::AppFormatMode::Normal);
        return args;
    }
    // At most one command app can be parsed, since each level takes at most one subcommand; its
    // table entry becomes the command.
    for (const auto& entry : parser.Commands)
        if (entry.App->parsed())
            args.Command = entry.Command;

    // Words that no app took come back here, and only the first is reported.
    if (const std::vector<std::string> extras = parser.Tool.remaining(); !extras.empty()) {
        error = ExtraProblem(extras.front(), args.Command);
        return std::nullopt;
    }
    if (!args.Command) {
        // A group given without its leaf, as "params" alone, gives "'params' needs get or set
        // after it", with the leaves in table order.
        for (const auto& [group, app] : parser.Groups) {
            if (app->parsed()) {
                std::string subcommands;
                for (const CLI::App* sub : AllSubcommands(*app))
                    subcommands += (subcommands.empty() ? "" : " or ") + sub->get_name();
                error = "'" + group + "' needs " + subcommands + " after it";
                return std::nullopt;
            }
        }
        // Reached for an empty command line or one holding only the tool's own options.
        error = "no command given; 'voreldrv-cli --help' lists the commands";
        return std::nullopt;
    }

    const TCliCommand& command = *args.Command;
    const std::string name = command.Name;
    // The search always succeeds, because args.Command was taken from parser.Commands.
    const auto& entry = *std::find_if(parser.Commands.begin(), parser.Commands.end(),
                                      [&](const auto& e) { return e.Command == args.Command; });
    args.Operands = entry.Operand;
    // For example, "move up" gives "'move' takes one of fwd, mid, rev, stop, not 'up'".
    if (!command.Choices.empty() && !args.Operands.empty()
        && std::find(command.Choices.begin(), command.Choices.end(), args.Operands[0]) == command.Choices.end()) {
        std::string choices;
        for (const std::string& choice : command.Choices)
            choices += (choices.empty() ? "" : ", ") + choice;
        error = "'" + name + "' takes one of " + choices + ", not '" + args.Operands[0] + "'";
        return std::nullopt;
    }
    // entry.Options is ordered by long name, so when two options are faulty the alphabetically
    // first is reported, not the first on the command line.
    for (const auto& [option, cliOption] : entry.Options) {
        if (cliOption->count() == 0)
            continue;
        const std::vector<std::string> values = cliOption->results();
        if (values.size() > 1) {
            error = option + " is given twice";
            return std::nullopt;
        }
        const std::string value = values.empty() ? std::string() : values.front();
        if (std::string problem = ValueProblem(InfoOf(option), value); !problem.empty()) {
            error = std::move(problem);
            return std::nullopt;
        }
        args.Options[option] = value;
    }
    // Checked after the values, so "jog fwd" without --for gives "'jog' needs --for".
    for (const std::string& option : command.Required) {
        if (!args.Has(option)) {
            error = "'" + name + "' needs " + option;
            return std::nullopt;
        }
    }

    args.Json = parser.Json->count() > 0;
    args.Unlock = parser.Unlock->count() > 0;
    // CLI11 accepts --json and --unlock with any command, so they are checked here: --json only
    // for commands marked Reads, and --unlock only for commands that need a port.
    if (args.Json && !command.Reads) {
        error = "--json applies to the reading commands only, not to '" + name + "'";
        return std::nullopt;
    }
    if (args.Unlock && !command.NeedsPort) {
        error = "--unlock applies to the commands that talk to a board, not to '" + name + "'";
        return std::nullopt;
    }
    // The port option keeps every value, so a repeat is counted rather than overwritten.
    if (parser.Port->count() > 1) {
        error = "--port is given twice";
        return std::nullopt;
    }
    if (parser.Port->count() == 1)
        args.Port = parser.Port->results().front();
    // A command that needs no port, such as "ports", takes any -p text without checking it.
    if (command.NeedsPort) {
        if (args.Port.empty()) {
            error = "'" + name + "' needs the port, as in 'voreldrv-cli -p COM3 " + name + "'";
            return std::nullopt;
        }
        if (!IsPortArgument(args.Port)) {
            error = "'" + args.Port + "' is no port; give a COM name as 'voreldrv-cli ports' lists them, "
                    "or a device path such as /dev/ttyUSB0";
            return std::nullopt;
        }
    }
    // The CSV rows and the JSON objects cannot share standard output.
    if (args.Json && args.Value("--csv") == "-") {
        error = "--json and --csv - would both write to standard output; give --csv a file name";
        return std::nullopt;
    }
    return args;
}
