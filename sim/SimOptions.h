#pragma once
// The command line of voreldrv-sim: the port name and the board's starting state.

#include "sim/SimTypes.h"

#include <optional>
#include <string>
#include <vector>

// Exit codes of voreldrv-sim; scripts tell the causes apart by them.
enum TSimExitCode : int {
    SimExitOk = 0,
    SimExitFailure = 1,        // no pseudo-terminal, log not writable, ...
    SimExitUsage = 2,          // bad option, value or port name
    SimExitNameTaken = 3,      // another program holds the name in the port directory
    SimExitPortDirectory = 4,  // the port directory cannot be made or is not ours
};

// The environment variable that may hold the access password, so that it stays out of
// the process list.
inline constexpr const char* SimPasswordVariable = "VORELDRV_SIM_PASSWORD";

struct TSimCommandLine {
    std::string Name = "COM1";
    TSimOptions Options;
    bool Help = false;     // --help: print SimUsage and stop
    bool Version = false;  // --version: print SimVersion and stop
};

// Parses the arguments after the program name; passwordVariable is the value of
// SimPasswordVariable (null when unset). Nothing, with a message in error, on bad usage.
std::optional<TSimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args,
                                                   const char* passwordVariable, std::string& error);

// The text of --help: usage, options, faults, the control commands and the exit codes.
std::string SimUsage();

// The text of --version: the program's name and version.
std::string SimVersion();
