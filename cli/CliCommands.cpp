/*
 * Holds the tool's fixed command table and the closing text of its help. Each row fills
 * TCliCommand in field order: name, summary, help, whether a port is needed, whether --json
 * applies, the operand's name, the command's options, the required ones, the allowed operand
 * values and the handler from cli/Commands.h. The CLI11 parser in cli/CliArgs.cpp builds one
 * subcommand per row, in table order, and sets ToolHelpFooter as the footer of the tool's help.
 */
#include "cli/CliCommands.h"

#include "cli/Commands.h"

#include <array>

namespace {

// The ten rows fill all ten places of the array. Two-word names become a group and a leaf, and
// only "params" gets a group description of its own. Every name in Options must be a long name in
// the option table, or building the parser throws. A Required name missing from Options could
// never be given. Choices count only with an Operand. Row order sets the order of the help listing
// and of "get or set" in the group message. "ports" is the one row that needs no port, yet it
// still takes --json.
const std::array<TCliCommand, 10> Commands = {{
    {"ports", "list the COM ports that can be opened now and their devices",
     "Lists COM1 to COM16 when they can be opened now, each with the device it maps to and,\n"
     "for a USB adapter, what the adapter says of itself. When none can be opened, standard\n"
     "error says why.",
     false, true, nullptr, {}, {}, {}, RunPorts},
    {"info", "product, firmware, lock state, motor mode, parameters and counters",
     "Connects, reads everything the board tells once, prints it and disconnects. Times are\n"
     "shown in hours and minutes; --json gives them in seconds.",
     true, true, nullptr, {}, {}, {}, RunInfo},
    {"status", "live status, once or until interrupted",
     "Prints the board's answer to one status poll, or with --watch one row for every status\n"
     "poll that the board answers (about every 100 ms) until Ctrl-C or --count rows; a row is\n"
     "never repeated and a poll the board did not answer gives none. --interval MS thins the\n"
     "rows out: at most one row per MS milliseconds, always the newest answered poll.\n"
     "--csv FILE appends the rows to FILE (\"-\" for standard output) instead of printing\n"
     "them: the header goes out with the first row of a new or empty file, times are ISO 8601\n"
     "in UTC, numbers have a dot as decimal point. With --json as well, the rows go to FILE\n"
     "and the JSON objects to standard output. Ctrl-C ends a watch with exit code 0.",
     true, true, nullptr, {"--watch", "--interval", "--count", "--csv"}, {}, {}, RunStatus},
    {"params get", "read the fifteen parameters, to a parameter file or standard output",
     "Reads the board's parameters. With -o they are written to a parameter file in the same\n"
     "format and key order as the parameters window writes (an existing file is updated in\n"
     "place); without it they are printed.",
     true, true, nullptr, {"--output"}, {}, {}, RunParamsGet},
    {"params set", "write a parameter file's values to the board",
     "Writes the values of a parameter file to the board: missing keys take the file's\n"
     "defaults and every value is brought within the parameters window's bounds (a note on\n"
     "standard error names each value changed so). The board must be unlocked in the same\n"
     "call: give --unlock. With --verify the parameters are read back and compared.",
     true, false, "FILE", {"--verify"}, {}, {}, RunParamsSet},
    {"unlock", "enter the board's password",
     "Reads the password (from the terminal without echo, or the first line of standard\n"
     "input when that is no terminal) and enters it. The board may lock again when the tool\n"
     "disconnects; to unlock for one command, give --unlock to that command.",
     true, false, nullptr, {}, {}, {}, RunUnlock},
    {"password change", "change the board's password",
     "Reads the current password and the new one (on a terminal twice, without echo; else\n"
     "two lines of standard input: current, new), unlocks the board and sets the new\n"
     "password. A password has up to 11 letters, digits or the signs !$%&()?^#@.,;:<>+-[]",
     true, false, nullptr, {}, {}, {}, RunPasswordChange},
    {"move", "move to a position or stop",
     "Sends one move command (the board's motor mode must be SemiAuto) and succeeds once the\n"
     "board has answered the status poll that carried it. With --wait the tool waits until\n"
     "the position's limit lamp lights (for stop: until the motor stands), at most --timeout\n"
     "seconds (default 60); a motor that stops short ends the wait at once, with the board's\n"
     "diagnostic text.",
     true, false, "DIRECTION", {"--wait", "--timeout"}, {}, {"fwd", "mid", "rev", "stop"}, RunMove},
    {"jog", "run the motor forward or reverse for a time",
     "Holds the jog command for the given seconds (at most 600), then releases it; the board\n"
     "must answer a poll that carries the jog and one that releases it. Ctrl-C releases it\n"
     "at once.",
     true, false, "DIRECTION", {"--for"}, {"--for"}, {"fwd", "rev"}, RunJog},
    {"reset-encoder", "set the position encoder to zero",
     "Resets the board's position encoder (only a board with dual Hall sensors has one) and\n"
     "succeeds when the board accepted the reset and answered a status poll after it.",
     true, false, nullptr, {}, {}, {}, RunResetEncoder},
}};

}  // namespace

// A view of the static table, valid for the whole program.
std::span<const TCliCommand> CliCommands()
{
    return Commands;
}

// Set as the tool's help footer once all subcommands exist; the exit codes it lists are those of
// TExitCode.
const char* ToolHelpFooter()
{
    return "A board that misses the handshake (just powered, or its adapter just plugged in) gets\n"
           "one more try after 300 ms.\n"
           "\n"
           "Exit codes:\n"
           "  0    done\n"
           "  1    the board refused, did not answer or did not confirm\n"
           "  2    usage error\n"
           "  3    the port could not be opened\n"
           "  4    a local file or the output could not be read or written\n"
           "  130  interrupted by Ctrl-C (status --watch ends with 0)";
}
