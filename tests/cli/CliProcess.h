#pragma once
// Runs the built voreldrv-cli as a child process, with standard input from a text and
// standard output and error caught in files.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct TCliResult {
    int ExitCode = -1;  // -1 when the child did not end in time or died from a signal
    std::string Out;
    std::string Err;
};

// Where the tool's standard output goes.
enum class TCliStdout {
    File,     // a file the test reads (Out)
    DevFull,  // /dev/full: every write fails with "no space left"
    Closed,   // no standard output at all
};

class TCliProcess {
public:
    // Starts the tool with args; input is its whole standard input, unless stdinPath
    // names a file (a terminal) to open for it instead; env entries ("NAME=value") are
    // added to the test's own environment.
    TCliProcess(const std::vector<std::string>& args, const std::string& input = {},
                const std::vector<std::string>& env = {}, const std::string& stdinPath = {},
                TCliStdout output = TCliStdout::File);
    // Kills the child when it still runs.
    ~TCliProcess();
    TCliProcess(const TCliProcess&) = delete;
    TCliProcess& operator=(const TCliProcess&) = delete;

    void Signal(int signal) const;
    // What the tool has written to standard error, and to standard output, so far.
    std::string ErrSoFar() const;
    std::string OutSoFar() const;
    // Waits for the end; after timeout the child is killed and the exit code is -1.
    TCliResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    std::string Folder;
    pid_t Pid = -1;
};

// Starts the tool and waits for it.
TCliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
                  const std::vector<std::string>& env = {}, TCliStdout output = TCliStdout::File);
