// voreldrv-cli: the board from the command line, for scripts and production lines.

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliSignals.h"

#include <clocale>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    // Only the "Saved" text of parameter files follows the user's regional format;
    // every number and time the tool prints is formatted without the locale.
    std::setlocale(LC_TIME, "");
    std::ios::sync_with_stdio(true);
    InstallStopSignals();

    const std::vector<std::string> words(argv + 1, argv + argc);
    std::string error;
    const std::optional<TCliArgs> args = ParseCommandLine(words, error);
    if (!args) {
        std::cerr << "voreldrv-cli: " << error << "\n";
        return ExitUsage;
    }
    if (args->Help) {
        const std::string help = args->HelpTopic.empty() ? ToolHelp() : CommandHelp(args->HelpTopic);
        if (help.empty()) {
            std::cerr << "voreldrv-cli: no command '" << args->HelpTopic.front()
                      << "'; 'voreldrv-cli --help' lists the commands.\n";
            return ExitUsage;
        }
        std::cout << help;
        return ExitOk;
    }
    try {
        return args->Command->Run(*args);
    } catch (const std::exception& failure) {
        std::cerr << "voreldrv-cli: " << failure.what() << "\n";
        return ExitBoard;
    }
}
