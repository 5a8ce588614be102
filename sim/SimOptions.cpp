#include "sim/SimOptions.h"

#include "parameterfile/ParameterFile.h"
#include "sim/SimControl.h"
#include "sim/SimNumbers.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

// A directory opens as a stream too, and reads as nothing.
bool IsReadableFile(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) && std::ifstream(path).good();
}

// A parameter by its key in a parameter file.
int WireIndex(std::string_view name)
{
    const TParameterInfo* info = FindParameter(name);
    return info ? info->WirePosition : -1;
}

// The first line of a file, without its line end; nothing when it cannot be read.
std::optional<std::string> FirstLine(const std::string& path)
{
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

std::optional<TSimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args,
                                                   const char* passwordVariable, std::string& error)
{
    TSimCommandLine result;
    TSimOptions& o = result.Options;
    bool haveName = false;
    std::optional<std::string> passwordFile;
    std::vector<std::pair<int, int32_t>> single;  // --param values, applied over any file

    // Each option that takes a value: the value in, false with error set when it is bad.
    using TSetter = std::function<bool(const std::string&)>;
    auto bad = [&](const std::string& option, const std::string& value, const char* expected) {
        error = "invalid value \"" + value + "\" for " + option + ": expected " + expected;
        return false;
    };
    const std::map<std::string, TSetter> valued = {
        {"--password-file", [&](const std::string& v) { passwordFile = v; return true; }},
        {"--parameters", [&](const std::string& v) {
             const TParameterFileRead file = ReadParameterFile(v);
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
             const int index = WireIndex(std::string_view(v).substr(0, eq));
             int32_t value = 0;
             if (eq == std::string::npos || index < 0 || !ParseSimInteger(std::string_view(v).substr(eq + 1), value))
                 return bad("--param", v, "NAME=VALUE with a parameter name such as Speed and an integer");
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

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.Help = true;
        } else if (arg == "--unlocked") {
            o.Locked = false;
        } else if (arg == "--locked") {
            o.Locked = true;
        } else if (arg.starts_with("--")) {
            const size_t eq = arg.find('=');
            const std::string option = arg.substr(0, eq);
            const auto found = valued.find(option);
            if (found == valued.end()) {
                error = "unknown option " + option;
                return std::nullopt;
            }
            std::string value;
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = option + " needs a value";
                return std::nullopt;
            }
            if (!found->second(value))
                return std::nullopt;
        } else if (arg.starts_with("-")) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (haveName) {
            error = "only one port name may be given";
            return std::nullopt;
        } else if (!IsSimPortName(arg)) {
            error = "\"" + arg + "\" is not a port name of the form COM<number>";
            return std::nullopt;
        } else {
            result.Name = arg;
            haveName = true;
        }
    }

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
    std::ostringstream out;
    out << "Usage: voreldrv-sim [OPTION]... [COMn]\n"
           "A virtual motor-controller board on a pseudo-terminal, published as COMn (default COM1)\n"
           "in the port directory: $VORELDRV_PORT_DIR, else $XDG_RUNTIME_DIR/voreldrv, else\n"
           "/tmp/voreldrv-<uid>. It serves until interrupted (Ctrl+C, SIGTERM), then removes the name.\n"
           "\n"
           "Starting state:\n"
           "  --password-file FILE   access password: the first line of FILE (default 1234);\n"
           "                         or set " << SimPasswordVariable << ". There is no option that takes the\n"
           "                         password itself, so that it never shows in the process list.\n"
           "  --parameters FILE      parameter set from a parameter file (.pa1)\n"
           "  --param NAME=VALUE     one parameter (RampUp, Speed, ..., MiddleBehaviour), over the\n"
           "                         file's value; repeatable\n"
           "  --unlocked             start unlocked (a board starts locked)\n"
           "  --param-lock N         parameter lock value (default 0)\n"
           "  --product TEXT         product text of the M reply\n"
           "  --firmware TEXT        firmware text of the F reply\n"
           "  --delay MS             added before every reply (0 to 60000, default 0)\n"
           "  --fault NAME=P         probability from 0 to 1 that a reply gets fault NAME; repeatable\n"
           "  --seed N               seed of every random choice, so that a run repeats (default 1)\n"
           "  --time-scale X         motor and counters run X times faster than real time (default 1)\n"
           "  --unplug-ms MS         how long an unplug left to chance lasts (default 1000)\n"
           "  --log FILE             write every frame received and sent to FILE, one line each\n"
           "                         (monotonic microseconds, rx|tx, escaped bytes; passwords hidden)\n"
           "  -h, --help             show this text\n"
           "\n"
           "Faults: ";
    for (int i = 0; i < SimFaultCount; ++i)
        out << (i ? ", " : "") << SimFaultName(static_cast<TSimFault>(i));
    out << "\n\n"
           "Control commands, one a line on standard input; each answers one line (ok ... or error: ...).\n"
           "End of input leaves the board serving.\n"
        << SimControlHelp()
        << "\n"
           "Exit codes: 0 stopped by a signal or quit, 1 could not start, 2 bad usage,\n"
           "3 the name is taken, 4 the port directory cannot be made.\n";
    return out.str();
}
