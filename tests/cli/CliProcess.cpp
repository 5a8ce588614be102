/*
 * Runs the CLI binary as a child process for tests, with each run in a private temporary folder.
 * Standard input comes from a file holding the given text or from a given path. Standard output
 * goes to a file or /dev/full or is closed, and standard error always goes to a file. The
 * constructor spawns the child. Wait polls it until it exits or the timeout passes, then reads
 * both output files. ErrSoFar and OutSoFar read the output while the child still runs, and the
 * destructor kills any child still alive and deletes the folder.
 */
#include "CliProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TCliProcess::TCliProcess(const std::vector<std::string>& args, const std::string& input,
                         const std::vector<std::string>& env, const std::string& stdinPath, TCliStdout output)
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp rewrites the XXXXXX in place, so pattern becomes
    // the folder path.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/voreldrv-cli-run-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    Folder = pattern;
    std::ofstream(Folder + "/in", std::ios::binary) << input;

    std::vector<std::string> strings{VORELDRV_CLI_PATH};
    strings.insert(strings.end(), args.begin(), args.end());
    // The char pointers point into strings, which must not grow after this point or they would
    // dangle.
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    // The extra entries are appended after the inherited environment.
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& s : environment)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A given path is opened read-write with O_NOCTTY, so the child never takes it as its
    // controlling terminal.
    if (stdinPath.empty())
        posix_spawn_file_actions_addopen(&actions, 0, (Folder + "/in").c_str(), O_RDONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDWR | O_NOCTTY, 0);
    switch (output) {
    case TCliStdout::File:
        posix_spawn_file_actions_addopen(&actions, 1, (Folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
    case TCliStdout::DevFull:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
    // Descriptor 1 is left free, so the first file the child opens may receive it.
    case TCliStdout::Closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, (Folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns an error number instead of setting errno; any nonzero value means no
    // child was started.
    const int failed = posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + strings[0]);
}

TCliProcess::~TCliProcess()
{
    // Wait sets Pid to -1 once the child is reaped, so only a child still running is killed here.
    if (Pid > 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
}

std::string TCliProcess::ErrSoFar() const
{
    return ReadWhole(Folder + "/err");
}

std::string TCliProcess::OutSoFar() const
{
    return ReadWhole(Folder + "/out");
}

void TCliProcess::Signal(int signal) const
{
    if (Pid > 0)
        kill(Pid, signal);
}

TCliResult TCliProcess::Wait(std::chrono::milliseconds timeout)
{
    TCliResult result;
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // Polls without blocking every 10 ms; a child ended by a signal gets exit code -1.
    while (Pid > 0) {
        const pid_t done = waitpid(Pid, &status, WNOHANG);
        if (done == Pid) {
            Pid = -1;
            result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
            Pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Output is read even after a timeout kill, so whatever the child wrote so far is returned.
    result.Out = ReadWhole(Folder + "/out");
    result.Err = ReadWhole(Folder + "/err");
    return result;
}

TCliResult RunCli(const std::vector<std::string>& args, const std::string& input, const std::vector<std::string>& env,
                  TCliStdout output)
{
    return TCliProcess(args, input, env, {}, output).Wait();
}
