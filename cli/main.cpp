// voreldrv-cli: the board from the command line, for scripts and production lines.

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliOutput.h"
#include "cli/CliSignals.h"

#include <clocale>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    // Before anything opens a file or a port, so that nothing lands on a closed standard
    // descriptor and gets the output meant for it.
    GuardStandardDescriptors();
    // Only the "Saved" text of parameter files follows the user's regional format;
    // every number and time the tool prints is formatted without the locale.
    std::setlocale(LC_TIME, "");
    InstallStopSignals();

    const std::vector<std::string> words(argv + 1, argv + argc);
    std::string error;
    const std::optional<TCliArgs> args = ParseCommandLine(words, error);
    if (!args) {
        std::cerr << "voreldrv-cli: " << error << "\n";
        return ExitUsage;
    }
    if (!args->Print.empty()) {
        Print(args->Print);
        return FinishOutput(ExitOk);
    }
    int exitCode = ExitOk;
    try {
        exitCode = args->Command->Run(*args);
    } catch (const std::exception& failure) {
        std::cerr << "voreldrv-cli: " << failure.what() << "\n";
        exitCode = ExitBoard;
    }
    return FinishOutput(exitCode);
}
