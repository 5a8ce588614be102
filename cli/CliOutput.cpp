/*
 * Sends every result through direct, unbuffered writes to standard output and keeps the first
 * failure, so the exit code can tell whether the output really arrived. GuardStandardDescriptors
 * runs first and marks a closed standard output. After that, Print refuses every write and records
 * EBADF. FinishOutput closes the descriptor, has OutputFailure turn the recorded errno into a
 * sentence, and picks the exit code.
 */
#include "cli/CliOutput.h"

#include "cli/CliCommands.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

bool OutputClosed = false;  // standard output was closed when the tool started
// The errno of the first failed write or close, 0 while none has failed. Once it is set it stays
// set, and Print no longer tries to write.
int FirstError = 0;

bool IsOpen(int fd)
{
    // F_GETFD fails with EBADF only for a descriptor that is not open, so any other failure still
    // counts as open.
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// A pipe whose reading end is gone: every write to it fails (SIGPIPE is ignored).
int DeadEnd()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    close(ends[0]);
    return ends[1];
}

}  // namespace

void GuardStandardDescriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (IsOpen(fd))
            continue;
        // Standard output gets the dead pipe rather than /dev/null, because writes to /dev/null
        // succeed and would hide that nothing was written.
        const int filler = fd == STDOUT_FILENO ? DeadEnd() : open("/dev/null", O_RDWR);
        // filler equals fd when the lowest free descriptor was the closed one itself, and then it
        // is already in place.
        if (filler >= 0 && filler != fd) {
            dup2(filler, fd);
            close(filler);
        }
        if (fd == STDOUT_FILENO)
            OutputClosed = true;
    }
}

bool Print(std::string_view text)
{
    if (FirstError != 0)
        return false;
    if (OutputClosed) {
        FirstError = EBADF;
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so that case is recorded as EIO.
            FirstError = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string OutputFailure()
{
    if (FirstError == 0)
        return {};
    if (OutputClosed || FirstError == EBADF)
        return "Cannot write the output: standard output is closed.";
    if (FirstError == EPIPE)
        return "Cannot write the output: the program reading it has ended.";
    if (FirstError == ENOSPC)
        return "Cannot write the output: the disk is full.";
    return std::string("Cannot write the output: ") + strerrordesc_np(FirstError) + ".";
}

int FinishOutput(int exitCode)
{
    // A file system may report a failed write only when the file is closed.
    if (!OutputClosed && close(STDOUT_FILENO) != 0 && FirstError == 0 && errno != EINTR)
        FirstError = errno;
    if (FirstError == 0)
        return exitCode;
    std::cerr << "voreldrv-cli: " << OutputFailure() << "\n";
    // An exit code that already tells an error is kept, and only ExitOk becomes ExitLocal, so lost
    // output never reads as success.
    return exitCode != ExitOk ? exitCode : ExitLocal;
}
