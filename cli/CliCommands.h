#pragma once
// The table of commands: names, the options each accepts, help texts and handlers.

#include <span>
#include <string>
#include <vector>

struct TCliArgs;

// Exit codes of the tool.
enum TExitCode : int {
    ExitOk = 0,
    ExitBoard = 1,     // the board refused, did not answer, or the work was interrupted
    ExitUsage = 2,
    ExitPort = 3,      // the port could not be opened
};

struct TCliCommand {
    const char* Name;                      // one or two words: "ports", "params get"
    const char* Synopsis;                  // what follows the name in the usage line
    const char* Summary;                   // one line for the tool's help
    const char* Help;                      // the command's own help, after its usage line
    bool NeedsPort;
    bool Reads;                            // takes --json
    int MinOperands, MaxOperands;
    std::vector<std::string> Options;      // long names of the command's own options
    std::vector<std::string> Required;     // options that must be given
    std::vector<std::string> Choices;      // allowed values of the first operand, when limited
    int (*Run)(const TCliArgs& args);
};

std::span<const TCliCommand> CliCommands();

// Help of the whole tool.
std::string ToolHelp();
// Help of every command whose name begins with the given words ("params" gives both).
std::string CommandHelp(const std::vector<std::string>& words);
