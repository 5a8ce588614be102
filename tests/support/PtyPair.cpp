/*
 * Implements the pseudo-terminal test helpers: a private port directory shared by the whole
 * process, and TPtyPair, which owns both ends of a raw pty, publishes the terminal end under a
 * port name as a symlink, and reads and writes the master end against deadlines. The master
 * descriptor is non-blocking, so each loop that reads or writes it treats EAGAIN by polling for
 * the time that Remaining reports is left. The terminal descriptor stays open for the pair's whole
 * life and is used here only to count unread input.
 */
#include "tests/support/PtyPair.h"

#include "serial/PortNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

// Set only by UsePrivatePortDirectory; while it is empty, RemovePrivateDirectory does nothing.
std::string PrivateDirectory;

void RemovePrivateDirectory()
{
    if (PrivateDirectory.empty())
        return;
    // Entries are unlinked first because rmdir only removes an empty directory; failures are
    // ignored.
    if (DIR* dir = opendir(PrivateDirectory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((PrivateDirectory + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(PrivateDirectory.c_str());
}

// Milliseconds left until deadline, at least 0.
int Remaining(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A deadline that has passed gives 0, which the callers take as time up.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string UsePrivatePortDirectory()
{
    static std::once_flag once;
    // call_once makes sure concurrent first calls create a single directory. If the lambda throws,
    // the flag stays unset and a later call tries again.
    std::call_once(once, [] {
        const char* tmp = std::getenv("TMPDIR");
        // Falls back to /tmp when TMPDIR is unset or empty.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/voreldrv-test-XXXXXX";
        // mkdtemp creates the directory with mode 0700.
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        PrivateDirectory = pattern;
        // Overwrites any existing value, so every later port lookup in this process uses the new
        // directory.
        setenv("VORELDRV_PORT_DIR", PrivateDirectory.c_str(), 1);
        std::atexit(RemovePrivateDirectory);
    });
    return PrivateDirectory;
}

TPtyPair::TPtyPair()
{
    // Raw from the start, so that nothing written before the port is set up echoes back.
    termios raw {};
    cfmakeraw(&raw);
    // CREAD turns the receiver on, and CLOCAL ignores the modem control lines.
    raw.c_cflag |= CREAD | CLOCAL;
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    char name[128] = {};
    if (openpty(&MasterFd, &TerminalFd, name, &raw, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "openpty");
    Path = name;
    // Close-on-exec keeps both ends out of any child process the tests spawn.
    fcntl(MasterFd, F_SETFD, FD_CLOEXEC);
    fcntl(TerminalFd, F_SETFD, FD_CLOEXEC);
    // Only the master is non-blocking; the terminal side keeps its blocking mode.
    fcntl(MasterFd, F_SETFL, fcntl(MasterFd, F_GETFL) | O_NONBLOCK);
}

TPtyPair::~TPtyPair()
{
    // The link is removed before the descriptors are closed.
    Unpublish();
    CloseMaster();
    if (TerminalFd >= 0)
        close(TerminalFd);
}

std::string TPtyPair::Publish(const std::string& name)
{
    const auto dir = EnsurePortDirectory();
    if (!dir)
        throw std::system_error(errno, std::generic_category(), "port directory");
    // Drops this pair's earlier link, so the pair has at most one published name.
    Unpublish();
    const std::string link = *dir + "/" + name;
    // Removes any existing entry first, since symlink fails on an existing path.
    unlink(link.c_str());
    if (symlink(Path.c_str(), link.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "symlink " + link);
    Link = link;
    return link;
}

void TPtyPair::Unpublish()
{
    if (!Link.empty())
        unlink(Link.c_str());
    Link.clear();
}

bool TPtyPair::WriteMaster(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(MasterFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd {MasterFd, POLLOUT, 0};
            const int r = poll(&pfd, 1, 1000);
            if (r == 0 || (r < 0 && errno != EINTR))
                return false;
        } else {
            // A write of 0 bytes or any other error ends the loop with false.
            return false;
        }
    }
    return true;
}

std::string TPtyPair::ReadMaster(size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string out;
    char buffer[4096];
    while (out.size() < count) {
        // Never asks for more than is still missing, so bytes beyond count stay unread.
        const ssize_t n = read(MasterFd, buffer, std::min(sizeof buffer, count - out.size()));
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // At end of file or on a real error, the loop stops and returns the bytes it has so far.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        const int left = Remaining(deadline);
        if (left == 0)
            break;
        pollfd pfd {MasterFd, POLLIN, 0};
        poll(&pfd, 1, left);
    }
    return out;
}

std::string TPtyPair::ReadMasterUntil(char end, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string out;
    for (;;) {
        char c;
        // Reads one byte at a time, so nothing past end is consumed.
        const ssize_t n = read(MasterFd, &c, 1);
        if (n == 1) {
            out += c;
            if (c == end)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        const int left = Remaining(deadline);
        if (left == 0)
            break;
        pollfd pfd {MasterFd, POLLIN, 0};
        poll(&pfd, 1, left);
    }
    return out;
}

std::string TPtyPair::DrainMaster()
{
    // The largest count and a zero timeout make it read until EAGAIN, after which Remaining gives
    // 0 and the loop stops.
    return ReadMaster(static_cast<size_t>(-1), std::chrono::milliseconds(0));
}

bool TPtyPair::WaitTerminalInput(size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int waiting = 0;
        // TIOCINQ reports how many bytes wait unread on the terminal side; the count is checked
        // again every millisecond until the deadline.
        if (ioctl(TerminalFd, TIOCINQ, &waiting) != 0)
            return false;
        if (static_cast<size_t>(waiting) >= count)
            return true;
        if (Remaining(deadline) == 0)
            return false;
        usleep(1000);
    }
}

void TPtyPair::CloseMaster()
{
    if (MasterFd >= 0)
        close(MasterFd);
    // Reset to -1, so a second call and the destructor do nothing.
    MasterFd = -1;
}
