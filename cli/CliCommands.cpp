#include "cli/CliCommands.h"

#include "cli/Commands.h"

#include <algorithm>
#include <array>

namespace {

const std::array<TCliCommand, 10> Commands = {{
    {"ports", "", "list the COM ports that can be opened now and their devices",
     "Lists COM1 to COM16 when they can be opened now, each with the device it maps to.\n",
     false, true, 0, 0, {}, {}, {}, RunPorts},
    {"info", "", "product, firmware, lock state, motor mode, parameters and counters",
     "Connects, reads everything the board tells once, prints it and disconnects.\n",
     true, true, 0, 0, {}, {}, {}, RunInfo},
    {"status", "[--watch] [--interval MS] [--count N] [--csv FILE]", "live status, once or until interrupted",
     "Prints the live status once, or with --watch every --interval milliseconds (default 100,\n"
     "the board's poll period) until Ctrl-C or --count rows.\n"
     "--csv FILE appends one row per reading to FILE (\"-\" for standard output) instead of\n"
     "printing: a header line when the file is new, ISO 8601 UTC times, plain numbers with a\n"
     "dot as decimal point.\n",
     true, true, 0, 0, {"--watch", "--interval", "--count", "--csv"}, {}, {}, RunStatus},
    {"params get", "[-o FILE.pa1]", "read the fifteen parameters, to a parameter file or standard output",
     "Reads the board's parameters. With -o they are written to a parameter file in the same\n"
     "format and key order as the parameters window writes (an existing file is updated in\n"
     "place); without it they are printed.\n",
     true, true, 0, 0, {"--output"}, {}, {}, RunParamsGet},
    {"params set", "FILE.pa1 [--verify]", "write a parameter file's values to the board",
     "Writes the values of a parameter file to the board: missing keys take the file's\n"
     "defaults and every value is brought within the parameters window's bounds (a note on\n"
     "standard error names each value changed so). The board must be unlocked in the same\n"
     "call: give --unlock. With --verify the parameters are read back and compared.\n",
     true, false, 1, 1, {"--verify"}, {}, {}, RunParamsSet},
    {"unlock", "", "enter the board's password",
     "Reads the password (from the terminal without echo, or the first line of standard\n"
     "input when that is no terminal) and enters it. The board may lock again when the tool\n"
     "disconnects; to unlock for one command, give --unlock to that command.\n",
     true, false, 0, 0, {}, {}, {}, RunUnlock},
    {"password change", "", "change the board's password",
     "Reads the current password and the new one (on a terminal twice, without echo; else\n"
     "two lines of standard input: current, new), unlocks the board and sets the new\n"
     "password. A password has up to 11 letters, digits or the signs !$%&()?^#@.,;:<>+-[]\n",
     true, false, 0, 0, {}, {}, {}, RunPasswordChange},
    {"move", "fwd|mid|rev|stop [--wait] [--timeout SECONDS]", "move to a position or stop",
     "Sends one move command (the board's motor mode must be SemiAuto). With --wait the tool\n"
     "waits until the position's limit lamp lights (for stop: until the motor stands), at\n"
     "most --timeout seconds (default 60).\n",
     true, false, 1, 1, {"--wait", "--timeout"}, {}, {"fwd", "mid", "rev", "stop"}, RunMove},
    {"jog", "fwd|rev --for SECONDS", "run the motor forward or reverse for a time",
     "Holds the jog command for the given seconds (at most 600), then releases it. Ctrl-C\n"
     "releases it at once.\n",
     true, false, 1, 1, {"--for"}, {"--for"}, {"fwd", "rev"}, RunJog},
    {"reset-encoder", "", "set the position encoder to zero",
     "Resets the board's position encoder; only a board with dual Hall sensors has one.\n",
     true, false, 0, 0, {}, {}, {}, RunResetEncoder},
}};

std::string UsageLine(const TCliCommand& command)
{
    std::string line = std::string("voreldrv-cli ") + (command.NeedsPort ? "-p COMn [--unlock] " : "") + command.Name;
    if (*command.Synopsis)
        line += std::string(" ") + command.Synopsis;
    if (command.Reads)
        line += " [--json]";
    return line;
}

}  // namespace

std::span<const TCliCommand> CliCommands()
{
    return Commands;
}

std::string ToolHelp()
{
    std::string text =
        "voreldrv-cli: the motor controller board from the command line.\n"
        "\n"
        "usage: voreldrv-cli [-p COMn] [--unlock] [--json] COMMAND [ARGUMENTS] [OPTIONS]\n"
        "\n"
        "commands:\n";
    for (const TCliCommand& command : Commands) {
        std::string name = command.Name;
        name.resize(std::max<size_t>(name.size(), 18), ' ');
        text += "  " + name + command.Summary + "\n";
    }
    text +=
        "\n"
        "options:\n"
        "  -p, --port COMn   the board's port, as 'ports' lists it\n"
        "  --unlock          enter the password first (read from the terminal without echo,\n"
        "                    or the first line of standard input); never on the command line\n"
        "  --json            one JSON object per result, for scripts (reading commands)\n"
        "  -h, --help        this help; 'voreldrv-cli COMMAND --help' for one command\n"
        "\n"
        "exit codes: 0 done, 1 the board refused or did not answer, 2 usage error,\n"
        "3 the port could not be opened.\n";
    return text;
}

std::string CommandHelp(const std::vector<std::string>& words)
{
    std::string prefix;
    for (const std::string& word : words)
        prefix += (prefix.empty() ? "" : " ") + word;
    std::string text;
    for (const TCliCommand& command : Commands) {
        const std::string name = command.Name;
        if (name != prefix && name.rfind(prefix + " ", 0) != 0)
            continue;
        text += (text.empty() ? "" : "\n") + std::string("usage: ") + UsageLine(command) + "\n\n" + command.Help;
    }
    return text;
}
