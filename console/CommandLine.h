#pragma once
// The console's command line: it has none but --version and --help; anything else is a
// usage error, told before any window opens.

#include <string>

enum class TConsoleAction { Run, Version, Help, UsageError };

struct TConsoleCommand {
    TConsoleAction Action = TConsoleAction::Run;
    // What to print: to standard output for Version and Help, to standard error for a
    // usage error; empty for Run.
    std::string Text;
};

TConsoleCommand ParseConsoleArguments(int argc, const char* const argv[]);

// Exit code of a usage error.
inline constexpr int UsageExitCode = 2;
