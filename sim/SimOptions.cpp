/*
 * Turns command-line words into a TSimCommandLine. A CLI11 parser is built from a table of options
 * with no bound variables. After parsing, the options are replayed in the order they were given,
 * and each valued one passes its value through a checker that fills TSimOptions or sets the error
 * text. --param values are laid over any parameter file, and the password is read last, from its
 * file or else from the environment variable. Help and version end parsing early, and SimUsage
 * builds its text from the same table.
 */
#include "sim/SimOptions.h"

#include "parameterfile/ParameterFile.h"
#include "sim/SimControl.h"
#include "sim/SimNumbers.h"
#include "version/Version.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

// A directory opens as a stream too, and reads as nothing.
bool IsReadableFile(const std::string& path)
{
    // The error_code overload keeps a missing path or unreadable entry from throwing; it simply
    // gives false.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) && std::ifstream(path).good();
}

// A parameter by its key in a parameter file.
int WireIndex(std::string_view name)
{
    const TParameterInfo* info = FindParameter(name);
    // −1 for a name that is not a parameter, which the --param checker rejects.
    return info ? info->WirePosition : -1;
}

// The first line of a file, without its line end; nothing when it cannot be read.
std::optional<std::string> FirstLine(const std::string& path)
{
    // Opened in binary mode so that a CR stays in the line and is removed below. An empty file
    // gives an empty line, which the password check then judges.
    std::ifstream in(path, std::ios::binary);
    if (!IsReadableFile(path) || !in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);
    if (in.bad())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

namespace {

// Every option of the board, in the order of the help; the valued ones are read in the
// order given on the command line, so that a later one counts over an earlier one.
struct TSimOptionInfo {
    const char* Name;
    const char* Type;  // the value's name in the help; null for a flag
    const char* Help;
};

// The order here is the order of the help. A null Type makes a flag; every other row takes one
// value per use.
constexpr TSimOptionInfo SimOptionTable[] = {
    {"--password-file", "FILE",
     "access password: the first line of FILE (default 1234);\nor set VORELDRV_SIM_PASSWORD. No option takes the\n"
     "password itself, so that it never shows in the process list"},
    {"--parameters", "FILE", "parameter set from a parameter file (.pa1)"},
    {"--param", "NAME=VALUE", "one parameter (RampUp, Speed, ..., MiddleBehaviour),\nover the file's value; repeatable"},
    {"--unlocked", nullptr, "start unlocked (a board starts locked)"},
    {"--locked", nullptr, "start locked (the default; the last of the two counts)"},
    {"--param-lock", "N", "parameter lock value (default 0)"},
    {"--product", "TEXT", "product text of the M reply (control characters but\nthe carriage return are sent as they are)"},
    {"--firmware", "TEXT", "firmware text of the F reply"},
    {"--delay", "MS", "added before every reply (0 to 60000, default 0)"},
    {"--fault", "NAME=P", "probability from 0 to 1 that a reply gets fault NAME\n(swallow-commands: that a request carrying a command\nis swallowed); repeatable"},
    {"--seed", "N", "seed of every random choice, so that a run repeats\n(default 1)"},
    {"--time-scale", "X", "motor and counters run X times faster than real time\n(default 1, up to 1000)"},
    {"--unplug-ms", "MS", "how long an unplug left to chance lasts (default 1000)"},
    {"--count-polls", nullptr, "the status reply's last field (the parameter lock)\ncounts the status requests handled, from 1"},
    {"--log", "FILE",
     "write every frame received and sent to FILE, one line\neach (monotonic microseconds, rx|tx, escaped bytes;\n"
     "passwords hidden)"},
};

// The board's command line as CLI11 sees it: options without variables, read afterwards
// in the order given, and every other word left over for the port name.
struct TSimParser {
    CLI::App App{"A virtual motor-controller board on a pseudo-terminal, published as COMn (default COM1)\n"
                 "in the port directory: $VORELDRV_PORT_DIR, else $XDG_RUNTIME_DIR/voreldrv, else\n"
                 "/tmp/voreldrv-<uid>. It serves until interrupted (Ctrl+C, SIGTERM), then removes the name.",
                 "voreldrv-sim"};
    CLI::Option* Name = nullptr;
    std::map<const CLI::Option*, const TSimOptionInfo*> Infos;

    TSimParser()
    {
        App.set_help_flag("-h,--help", "show this text");
        App.set_version_flag("--version", std::string("voreldrv-sim ") + VORELDRV_VERSION, "the program's name and version");
        // Unknown words are kept in remaining() rather than failing the parse, so
        // ParseSimCommandLine can answer them with its own messages.
        App.allow_extras();
        App.get_formatter()->column_width(24);
        const std::string nameHelp = "the name to publish (default COM1)";
        // The port name as a positional argument that may be missing (0 or 1 values).
        Name = App.add_option("COMn", nameHelp)->expected(0, 1);
        for (const TSimOptionInfo& info : SimOptionTable) {
            CLI::Option* option = nullptr;
            const std::string help = info.Help;
            if (info.Type) {
                option = App.add_option(info.Name, help)->type_name(info.Type)->expected(1);
                // Keeps every value of a repeated option, so the replay can take them one at a
                // time in order.
                option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
            } else {
                // A flag given a value, such as --locked=1, is refused by CLI11 rather than taken.
                option = App.add_flag(info.Name, help)->disable_flag_override();
            }
            // Maps the option back to its table row, which is how the replay finds the option's
            // name.
            Infos[option] = &info;
        }
        App.footer(Footer());
    }

    static std::string Footer()
    {
        std::string text = "Faults: ";
        for (int i = 0; i < SimFaultCount; ++i)
            text += std::string(i ? ", " : "") + SimFaultName(static_cast<TSimFault>(i));
        text += "\n\nControl commands, one a line on standard input; each answers one line (ok ... or error: ...).\n"
                "End of input leaves the board serving.\n";
        text += SimControlHelp();
        text += "\nExit codes: 0 stopped by a signal or quit, 1 could not start, 2 bad usage,\n"
                "3 the name is taken, 4 the port directory cannot be made.";
        return text;
    }
};

}  // namespace

std::optional<TSimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args,
                                                   const char* passwordVariable, std::string& error)
{
    TSimCommandLine result;
    TSimOptions& o = result.Options;
    std::optional<std::string> passwordFile;
    std::vector<std::pair<int, int32_t>> single;  // --param values, applied over any file

    TSimParser parser;
    try {
        // CLI11's vector overload of parse expects the arguments last-first, so they are reversed
        // before parsing.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        parser.App.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Returns before any value is checked, so --help with bad values beside it still shows the
        // help.
        result.Help = true;
        return result;
    } catch (const CLI::CallForVersion&) {
        result.Version = true;
        return result;
    } catch (const CLI::ParseError& failure) {
        const std::string what = failure.what();
        // CLI11 says "--delay: 1 required N missing" for an option given last without its value.
        const size_t colon = what.find(':');
        // Rewrites the message to "--delay needs a value" only when it starts with "--", has a
        // colon and mentions "missing"; any other message is passed on unchanged.
        error = colon != std::string::npos && what.rfind("--", 0) == 0 && what.find("missing") != std::string::npos
            ? what.substr(0, colon) + " needs a value"
            : what;
        return std::nullopt;
    }

    // The port name, and what is left: another name, or anything that only looked like an option.
    std::vector<std::string> words = parser.Name->results();
    for (const std::string& word : parser.App.remaining())
        words.push_back(word);
    bool haveName = false;
    for (const std::string& word : words) {
        // A word starting with '-' reports only the part before any '=', so a value typed after it
        // is not echoed; "-" alone falls through to the port-name check.
        if (word.size() > 1 && word[0] == '-') {
            error = "unknown option " + word.substr(0, word.find('='));
            return std::nullopt;
        }
        // A second word is refused even when it is a valid port name.
        if (haveName) {
            error = "only one port name may be given";
            return std::nullopt;
        }
        if (!IsSimPortName(word)) {
            error = "\"" + word + "\" is not a port name of the form COM<number>";
            return std::nullopt;
        }
        result.Name = word;
        haveName = true;
    }

    // Returns false, so a checker can write "parse(v) || bad(...)" and report in one expression.
    auto bad = [&](const std::string& option, const std::string& value, const char* expected) {
        error = "invalid value \"" + value + "\" for " + option + ": expected " + expected;
        return false;
    };
    // Each valued option: the value in, false with error set when it is bad.
    const std::map<std::string, std::function<bool(const std::string&)>> valued = {
        {"--password-file", [&](const std::string& v) { passwordFile = v; return true; }},
        {"--parameters", [&](const std::string& v) {
             const TParameterFileRead file = ReadParameterFile(v);
             // An empty Reason is taken to mean the file does not exist. A later --parameters
             // replaces the whole set read by an earlier one.
             if (!file.Found) {
                 error = "cannot read the parameter file " + v + ": " +
                         (file.Reason.empty() ? "it does not exist" : file.Reason);
                 return false;
             }
             o.Parameters = file.Values;
             return true;
         }},
        {"--param", [&](const std::string& v) {
             const size_t eq = v.find('=');
             // With no '=', substr(0, npos) takes the whole text; the eq test below then rejects
             // it anyway.
             const int index = WireIndex(std::string_view(v).substr(0, eq));
             int32_t value = 0;
             if (eq == std::string::npos || index < 0 || !ParseSimInteger(std::string_view(v).substr(eq + 1), value))
                 return bad("--param", v, "NAME=VALUE with a parameter name such as Speed and an integer");
             // Only recorded here; the values are applied after every option, over whatever file
             // was read.
             single.emplace_back(index, value);
             return true;
         }},
        {"--param-lock", [&](const std::string& v) {
             return ParseSimInteger(v, o.ParamLock) || bad("--param-lock", v, "an integer");
         }},
        {"--product", [&](const std::string& v) { o.ProductName = v; return true; }},
        {"--firmware", [&](const std::string& v) { o.FirmwareVersion = v; return true; }},
        {"--delay", [&](const std::string& v) {
             return ParseSimInteger(v, o.ReplyDelayMs, 0, SimMaxDelayMs) ||
                    bad("--delay", v, "milliseconds from 0 to 60000");
         }},
        {"--fault", [&](const std::string& v) {
             const size_t eq = v.find('=');
             const std::optional<TSimFault> fault = SimFaultFromName(v.substr(0, eq));
             double p = 0;
             if (eq == std::string::npos || !fault || !ParseSimProbability(v.substr(eq + 1), p))
                 return bad("--fault", v, "NAME=PROBABILITY with a probability from 0 to 1");
             // The fault's enum value is its index in the probability array.
             o.FaultProbability[static_cast<size_t>(*fault)] = p;
             return true;
         }},
        {"--seed", [&](const std::string& v) {
             return ParseSimInteger(v, o.Seed) || bad("--seed", v, "an integer from 0 to 4294967295");
         }},
        {"--time-scale", [&](const std::string& v) {
             return ParseSimTimeScale(v, o.TimeScale) || bad("--time-scale", v, "a number above 0, up to 1000");
         }},
        {"--log", [&](const std::string& v) { o.LogPath = v; return true; }},
        {"--unplug-ms", [&](const std::string& v) {
             return ParseSimInteger(v, o.UnplugMs, 1, SimMaxUnplugMs) ||
                    bad("--unplug-ms", v, "milliseconds from 1 to 600000");
         }},
    };

    // The options in the order given; an option given n times appears n times here and
    // takes its values one after the other.
    std::map<const CLI::Option*, size_t> taken;
    // parse_order lists each use of an option in order. With "--delay 5 --delay 9", --delay
    // appears twice and its values are {5, 9}; taken hands out 5 and then 9, so 9 stands. Entries
    // not in Infos, the port name among them, are skipped.
    for (const CLI::Option* option : parser.App.parse_order()) {
        const auto info = parser.Infos.find(option);
        if (info == parser.Infos.end())
            continue;
        const std::string name = info->second->Name;
        if (name == "--unlocked" || name == "--locked") {
            // Both flags set the same field, so whichever comes last decides.
            o.Locked = name == "--locked";
        } else if (name == "--count-polls") {
            o.CountPolls = true;
        } else {
            const std::vector<std::string>& values = option->results();
            const size_t index = taken[option]++;
            // The first bad value stops parsing with the error its checker set.
            if (index < values.size() && !valued.at(name)(values[index]))
                return std::nullopt;
        }
    }

    // Applied after the replay, so a --param counts over the file even when it comes before
    // --parameters.
    for (const auto& [index, value] : single)
        o.Parameters[index] = value;

    // The password is never echoed in a message: only where it came from.
    if (passwordFile) {
        const std::optional<std::string> password = FirstLine(*passwordFile);
        if (!password) {
            error = "cannot read the password file " + *passwordFile;
            return std::nullopt;
        }
        if (!IsValidSimPassword(*password)) {
            error = "the password in " + *passwordFile + " is not " + SimPasswordRule();
            return std::nullopt;
        }
        o.Password = *password;
    } else if (passwordVariable) {
        if (!IsValidSimPassword(passwordVariable)) {
            error = std::string("the password in ") + SimPasswordVariable + " is not " + SimPasswordRule();
            return std::nullopt;
        }
        o.Password = passwordVariable;
    }
    return result;
}

std::string SimUsage()
{
    // Builds a fresh parser only for its help text, which includes the footer made from the faults
    // and the control commands.
    return TSimParser().App.help();
}

std::string SimVersion()
{
    return std::string("voreldrv-sim ") + VORELDRV_VERSION + "\n";
}
