/*
 * Opens a pseudo-terminal pair, makes its terminal side raw and publishes that side's path as a
 * symbolic link. Open must come before Publish, and Close undoes both. The master side is
 * non-blocking and is what the server reads and writes. An inotify watch on the terminal side lets
 * HandleWatchEvents run when that watch is readable. After another program closes the terminal, it
 * clears an exclusive mode that no remaining lock explains.
 */
#include "sim/SimPty.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

bool TSimPty::Open(std::string& error)
{
    // Closing first lets the same object be opened again without leaking the earlier descriptors
    // or link.
    Close();
    MasterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (MasterFd < 0) {
        error = ErrnoText("cannot open a pseudo-terminal");
        return false;
    }
    char name[PATH_MAX];
    // grantpt and unlockpt must succeed before the terminal side can be opened; ptsname_r writes
    // that side's path into the stack buffer.
    if (grantpt(MasterFd) != 0 || unlockpt(MasterFd) != 0 || ptsname_r(MasterFd, name, sizeof name) != 0) {
        error = ErrnoText("cannot prepare the pseudo-terminal");
        Close();
        return false;
    }
    DevicePath = name;
    SlaveFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio {};
    if (SlaveFd < 0 || tcgetattr(SlaveFd, &tio) != 0) {
        error = ErrnoText("cannot open " + DevicePath);
        Close();
        return false;
    }
    // Raw mode turns off echo, line editing and CR translation, so request bytes reach the master
    // unchanged; VMIN and VTIME of zero make reads on the terminal side return at once.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(SlaveFd, TCSANOW, &tio) != 0) {
        error = ErrnoText("cannot make " + DevicePath + " raw");
        Close();
        return false;
    }
    // Non-blocking, so the server's read and write loops stop on EAGAIN instead of stalling the
    // serving thread.
    const int flags = fcntl(MasterFd, F_GETFL);
    fcntl(MasterFd, F_SETFL, flags | O_NONBLOCK);
    // The watch starts after the board's own open, so it counts only the others.
    WatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A failed watch is not fatal: WatchFd stays -1 and HandleWatchEvents returns at once.
    if (WatchFd >= 0 && inotify_add_watch(WatchFd, name, IN_OPEN | IN_CLOSE) < 0) {
        close(WatchFd);
        WatchFd = -1;
    }
    return true;
}

bool TSimPty::Publish(const std::string& linkPath, std::string& error, bool* taken)
{
    if (taken)
        *taken = false;
    struct stat st {};
    if (lstat(linkPath.c_str(), &st) == 0) {
        struct stat target {};
        // Only a symbolic link whose target no longer exists (stat fails with ENOENT) is removed;
        // a live link, a file or a directory counts as taken.
        if (S_ISLNK(st.st_mode) && stat(linkPath.c_str(), &target) != 0 && errno == ENOENT) {
            unlink(linkPath.c_str());
        } else {
            error = linkPath + " is already taken";
            if (taken)
                *taken = true;
            return false;
        }
    }
    // The path can still appear between lstat and symlink; EEXIST here is reported as taken as
    // well.
    if (symlink(DevicePath.c_str(), linkPath.c_str()) != 0) {
        const bool exists = errno == EEXIST;
        error = exists ? linkPath + " is already taken" : ErrnoText("cannot create " + linkPath);
        if (taken)
            *taken = exists;
        return false;
    }
    LinkPath = linkPath;
    return true;
}

void TSimPty::Close()
{
    if (!LinkPath.empty()) {
        char target[PATH_MAX];
        // readlink does not terminate the text, so n gives its length; a link that now points
        // elsewhere belongs to another board and stays.
        const ssize_t n = readlink(LinkPath.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, static_cast<size_t>(n)) == DevicePath)
            unlink(LinkPath.c_str());
        LinkPath.clear();
    }
    // Each descriptor is reset to -1, so a second Close does nothing to them.
    for (int* fd : {&WatchFd, &SlaveFd, &MasterFd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    DevicePath.clear();
}

void TSimPty::HandleWatchEvents()
{
    if (WatchFd < 0)
        return;
    // The alignment makes the cast to inotify_event valid; each record is the header plus len name
    // bytes.
    alignas(inotify_event) char buffer[4096];
    bool closed = false;
    for (;;) {
        // Reading stops on EAGAIN once the non-blocking watch is empty; open events are only
        // drained.
        const ssize_t n = read(WatchFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            closed = closed || (event->mask & IN_CLOSE);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // The console locks the terminal before it sets the exclusive mode, so a terminal
    // that nobody has locked carries only a leftover mode.
    if (closed && SlaveFd >= 0 && !IsLockedByOthers())
        ioctl(SlaveFd, TIOCNXCL);
}

bool TSimPty::IsLockedByOthers() const
{
    struct stat st {};
    if (fstat(SlaveFd, &st) != 0)
        return true;
    char id[64];
    // Built in the form of the sixth field of /proc/locks: major and minor in two-digit hex, the
    // inode in decimal.
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    // Lines look like "1: FLOCK  ADVISORY  WRITE 4711 00:19:5 0 EOF".
    FILE* locks = std::fopen("/proc/locks", "re");
    // When the lock table cannot be read, the terminal counts as locked, so the exclusive mode is
    // left in place.
    if (!locks)
        return true;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, locks)) {
        char* token = std::strtok(line, " \t\n");
        // Five tokens are skipped to reach the device and inode field; a shorter line leaves token
        // null and does not match.
        for (int field = 0; token && field < 5; ++field)
            token = std::strtok(nullptr, " \t\n");
        found = token && std::strcmp(token, id) == 0;
    }
    std::fclose(locks);
    return found;
}
