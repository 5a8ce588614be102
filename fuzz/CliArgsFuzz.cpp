// The command-line tool's argument parser. Input: the arguments, separated by NUL bytes.

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "fuzz/Arguments.h"
#include "fuzz/Require.h"

#include <algorithm>

// Splits the input at NUL bytes into at most 64 arguments, parses them, and checks what an
// accepted or refused command line must satisfy; every outcome returns 0, and a broken rule is
// reported only through Require.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // SplitArguments starts with one empty argument, so an empty input still yields one argument,
    // and two NULs in a row yield an empty one between them.
    const std::vector<std::string> argv = SplitArguments(data, size);
    std::string error;
    const std::optional<TCliArgs> args = ParseCommandLine(argv, error);
    if (!args) {
        Require(!error.empty(), "a refused command line says why");
        // A message may quote an argument; only a line feed typed in one may break it.
        if (!ArgumentsContain(argv, "\n"))
            Require(error.find('\n') == std::string::npos, "a usage error is one line", error);
        return 0;
    }
    Require(error.empty(), "an accepted command line has no error", error);
    // A non-empty Print holds help or version text to show, and then no command may be chosen.
    if (!args->Print.empty()) {
        Require(args->Command == nullptr, "help or version runs no command");
        return 0;
    }
    Require(args->Command != nullptr, "an accepted command line names a command or asks for help");
    const TCliCommand& command = *args->Command;
    for (const auto& [option, value] : args->Options)
        Require(std::find(command.Options.begin(), command.Options.end(), option) != command.Options.end(),
                "every option given applies to the command", option);
    // rfind("COM", 0) == 0 tests for the prefix: "COM3" passes by its name and "/dev/ttyUSB0" by
    // its leading slash.
    if (command.NeedsPort)
        Require(IsPortArgument(args->Port) && (args->Port.rfind("COM", 0) == 0 || args->Port.front() == '/'),
                "a command that talks to a board has a COM name or a device path", args->Port);
    if (command.Operand)
        Require(args->Operands.size() == 1, "a command with an operand has exactly one", command.Name);
    // Choices limit the operand to a fixed list, and the comparison is of the whole string, so a
    // prefix of a choice does not pass.
    if (!command.Choices.empty())
        Require(std::find(command.Choices.begin(), command.Choices.end(), args->Operands.front()) != command.Choices.end(),
                "a limited operand is one of its choices", args->Operands.front());
    // Both JSON and "--csv -" would write to standard output.
    Require(!(args->Json && args->Value("--csv") == "-"), "JSON and CSV never share standard output");
    return 0;
}
