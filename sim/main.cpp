// voreldrv-sim: the virtual board as a program, with a control channel on standard input.

#include "serial/PortNames.h"
#include "sim/SimControl.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Control lines longer than this are cut off rather than kept growing.
constexpr size_t MaxControlLine = 4096;
// How often a board in the background of a terminal looks whether it came to the foreground.
constexpr int BackgroundRecheckMs = 300;

void Say(FILE* to, const std::string& line)
{
    std::fprintf(to, "%s\n", line.c_str());
    std::fflush(to);
}

int ExitCodeFor(TSimStartFailure failure)
{
    switch (failure) {
    case TSimStartFailure::BadName:
        return SimExitUsage;
    case TSimStartFailure::Taken:
        return SimExitNameTaken;
    case TSimStartFailure::PortDirectory:
        return SimExitPortDirectory;
    default:
        return SimExitFailure;
    }
}

// True when standard input is a terminal that belongs to another process group: a board
// started with "&" from an interactive shell must not read it (it would be stopped).
bool InBackgroundOfTerminal()
{
    if (!isatty(STDIN_FILENO))
        return false;
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground >= 0 && foreground != getpgrp();
}

// Serves control lines from standard input until a signal or "quit". The end of the input
// (a closed pipe, or /dev/null for a board started in the background) leaves it serving.
void Serve(TSimServer& server, int signalFd)
{
    TSimControl control(server);
    std::string pending;
    bool inputOpen = true;
    bool discarding = false;  // the rest of a line that was too long
    for (;;) {
        // In the background of a terminal the input waits until the board is brought forward.
        const bool readInput = inputOpen && !InBackgroundOfTerminal();
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {readInput ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, inputOpen && !readInput ? BackgroundRecheckMs : -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN)
            return;
        if (!fds[1].revents)
            continue;
        char buffer[1024];
        const ssize_t n = (fds[1].revents & POLLNVAL) ? 0 : read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || (errno == EIO && InBackgroundOfTerminal())))
            continue;
        if (n <= 0) {
            inputOpen = false;
            if (pending.empty())
                continue;
            pending += '\n';  // a last line without its line end still counts
        } else {
            pending.append(buffer, static_cast<size_t>(n));
        }
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            if (discarding) {
                pending.erase(0, eol + 1);
                discarding = false;
                continue;
            }
            const TSimControlAnswer answer = control.Execute(std::string_view(pending).substr(0, eol));
            pending.erase(0, eol + 1);
            if (!answer.Text.empty())
                Say(stdout, answer.Text);
            if (answer.Quit)
                return;
        }
        if (pending.size() > MaxControlLine) {
            if (!discarding)
                Say(stdout, "error: line too long");
            pending.clear();
            discarding = true;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<TSimCommandLine> commandLine =
        ParseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::getenv(SimPasswordVariable), error);
    if (!commandLine) {
        Say(stderr, "voreldrv-sim: " + error + "\nTry 'voreldrv-sim --help'.");
        return SimExitUsage;
    }
    if (commandLine->Help || commandLine->Version) {
        std::fputs((commandLine->Help ? SimUsage() : SimVersion()).c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? SimExitOk : SimExitFailure;
    }

    // The signals are taken through a descriptor; blocked before the serving thread starts,
    // so that it inherits the mask and none lands there.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A read that races with being sent to the background fails instead of stopping the board.
    std::signal(SIGTTIN, SIG_IGN);
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signalFd < 0) {
        Say(stderr, "voreldrv-sim: cannot watch for signals");
        return SimExitFailure;
    }

    TSimServer server(commandLine->Options);
    TSimStartFailure failure = TSimStartFailure::None;
    if (!server.Start(commandLine->Name, &error, &failure)) {
        Say(stderr, "voreldrv-sim: " + error);
        return ExitCodeFor(failure);
    }
    Say(stdout, "voreldrv-sim: published " + server.Name() + " -> " + server.DevicePath() + " in " +
                    PortDirectory() + " (Ctrl+C stops it; type help for commands)");
    Serve(server, signalFd);
    server.Stop();
    Say(stdout, "voreldrv-sim: stopped, " + server.Name() + " removed");
    close(signalFd);
    return SimExitOk;
}
