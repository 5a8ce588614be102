#include "console/CommandLine.h"
#include "console/Program.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    // Answered before any window system is touched, so it works without a display.
    const TConsoleCommand command = ParseConsoleArguments(argc, argv);
    switch (command.Action) {
    case TConsoleAction::Version:
    case TConsoleAction::Help:
        std::fputs(command.Text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case TConsoleAction::UsageError:
        std::fputs(command.Text.c_str(), stderr);
        return UsageExitCode;
    case TConsoleAction::Run:
        break;
    }
    return RunProgram(argc, argv);
}
