// The command-line tool's argument parser. Input: the arguments, separated by NUL bytes.

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "fuzz/Arguments.h"
#include "fuzz/Require.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
    if (args->Help)
        return 0;
    Require(args->Command != nullptr, "an accepted command line names a command");
    const TCliCommand& command = *args->Command;
    for (const auto& [option, value] : args->Options)
        Require(std::find(command.Options.begin(), command.Options.end(), option) != command.Options.end(),
                "every option given applies to the command", option);
    if (command.NeedsPort)
        Require(args->Port.rfind("COM", 0) == 0, "a command that talks to a board has a COM port", args->Port);
    return 0;
}
