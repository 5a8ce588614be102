#pragma once
// The table of commands: names, operands, the options each accepts, help texts and handlers.

#include <span>
#include <string>
#include <vector>

struct TCliArgs;

// Exit codes of the tool; each means one thing, so that scripts can tell the causes apart.
enum TExitCode : int {
    ExitOk = 0,
    ExitBoard = 1,         // the board refused, did not answer, or did not confirm
    ExitUsage = 2,
    ExitPort = 3,          // the port could not be opened
    ExitLocal = 4,         // a local file or the output could not be read or written
    ExitInterrupted = 130, // Ctrl-C or another stop signal cut the work short
};

struct TCliCommand {
    const char* Name;                      // one or two words: "ports", "params get"
    const char* Summary;                   // one line for the tool's help
    const char* Help;                      // the command's own help
    bool NeedsPort;
    bool Reads;                            // takes --json
    const char* Operand;                   // the name of its one operand ("FILE"), or null
    std::vector<std::string> Options;      // long names of the command's own options
    std::vector<std::string> Required;     // options that must be given
    std::vector<std::string> Choices;      // allowed values of the operand, when limited
    int (*Run)(const TCliArgs& args);
};

std::span<const TCliCommand> CliCommands();

// The closing lines of the tool's help: the handshake retry and the exit codes.
const char* ToolHelpFooter();
