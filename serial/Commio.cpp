#include "serial/Commio.h"

#include "serial/OpenFailure.h"
#include "serial/PortNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int ReceiveBufferSize = 2048;

std::mutex HandlerLock;
TOpenErrorHandler OpenErrorHandler;

void ReportOpenError(const std::string& name, int error)
{
    TOpenErrorHandler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerLock);
        handler = OpenErrorHandler;
    }
    if (handler)
        handler(name, error);
}

enum class TDeviceKind { Terminal, Other, Unknown };

// What the character device at path is, told without opening it: opening some devices
// acts by itself (a watchdog starts counting), so one that the kernel files under another
// class than tty must never be opened. Pseudo-terminals have no entry in sysfs but live on
// devpts; a device that neither tells about is Unknown and has to be opened and asked.
TDeviceKind KindOfDevice(const std::string& path, const struct stat& device)
{
    struct statfs fs {};
    if (statfs(path.c_str(), &fs) == 0 && fs.f_type == DEVPTS_SUPER_MAGIC)
        return TDeviceKind::Terminal;
    const std::string subsystem = "/sys/dev/char/" + std::to_string(major(device.st_rdev)) + ':' +
        std::to_string(minor(device.st_rdev)) + "/subsystem";
    char target[PATH_MAX];
    const ssize_t n = readlink(subsystem.c_str(), target, sizeof target);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target))
        return TDeviceKind::Unknown;
    std::string_view name(target, static_cast<size_t>(n));
    name.remove_prefix(name.rfind('/') + 1);
    return name == "tty" ? TDeviceKind::Terminal : TDeviceKind::Other;
}

// Opens path for exclusive use, or returns -1 with the cause in error (an errno value or
// a TOpenError); nothing is left open on failure. Only a terminal is ever locked, and
// nothing known to be another kind of file or device is opened: it must not be touched.
int OpenExclusive(const std::string& path, int& error)
{
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) {
        error = errno;
        return -1;
    }
    if (!S_ISCHR(named.st_mode)) {
        error = OpenErrorNotCharacterDevice;
        return -1;
    }
    if (KindOfDevice(path, named) == TDeviceKind::Other) {
        error = ENOTTY;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    auto fail = [fd, &error](int cause) {
        close(fd);
        error = cause;
        return -1;
    };
    // The path may have been pointed elsewhere between the check and the open.
    struct stat opened {};
    if (fstat(fd, &opened) != 0)
        return fail(errno);
    if (!S_ISCHR(opened.st_mode))
        return fail(OpenErrorNotCharacterDevice);
    if (opened.st_rdev != named.st_rdev || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return fail(EAGAIN);
    if (!isatty(fd))
        return fail(ENOTTY);
    // flock holds against every other opener, root included; TIOCEXCL only against non-root ones.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    // Root gets past another program's TIOCEXCL; it must still count as held, and its
    // flag must not be cleared when this descriptor is released.
    int exclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        return fail(EBUSY);
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL)
        return fail(errno);
    return fd;
}

// Gives up a descriptor of OpenExclusive; the tty's exclusive flag would otherwise
// outlive it whenever another descriptor (a virtual board's) keeps the terminal open.
bool ReleaseExclusive(int fd)
{
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    return close(fd) == 0;
}

speed_t SpeedConstant(int32_t baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    default: return B115200;
    }
}

}  // namespace

void SetOpenErrorHandler(TOpenErrorHandler handler)
{
    std::lock_guard<std::mutex> guard(HandlerLock);
    OpenErrorHandler = std::move(handler);
}

TComm::~TComm()
{
    Close();
}

bool TComm::Open(const std::string& name, bool ShowError)
{
    if (IsOpen())
        Close();
    // A name that is no COM name and no device path is refused before any device is looked at.
    const TPortTarget target = ResolvePort(name);
    int error = target.Error;
    if (target.Ok) {
        const int fd = OpenExclusive(target.Device, error);
        if (fd >= 0) {
            Handle = fd;
            SetupState();
            SetupTimeouts();
            return true;
        }
    }
    if (ShowError)
        ReportOpenError(name, error);
    return false;
}

bool TComm::Close()
{
    if (!IsOpen())
        return false;
    const int fd = Handle;
    Handle = -1;
    return ReleaseExclusive(fd);
}

bool TComm::SetupState()
{
    if (!IsOpen())
        return false;
    termios tio {};
    if (tcgetattr(Handle, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    if (Parity == 'E')
        tio.c_cflag |= PARENB;
    else if (Parity == 'O')
        tio.c_cflag |= PARENB | PARODD;
    if (StopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP | IGNBRK | BRKINT);
    const speed_t speed = SpeedConstant(BaudRate);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(Handle, TCSANOW, &tio) != 0)
        return false;
    // tcsetattr succeeds when any one change took, so compare what the port really holds.
    termios back {};
    if (tcgetattr(Handle, &back) != 0)
        return false;
    const tcflag_t cmask = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CREAD | CLOCAL | HUPCL;
    bool ok = (back.c_cflag & cmask) == (tio.c_cflag & cmask)
        && (back.c_iflag & (IXON | IXOFF | IXANY)) == 0
        && (back.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0
        && cfgetospeed(&back) == speed;
    // DTR and RTS off for as long as the port is open; a pseudo-terminal has no modem lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(Handle, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        ok = false;
    return ok;
}

bool TComm::SetupTimeouts()
{
    if (!IsOpen())
        return false;
    termios tio {};
    if (tcgetattr(Handle, &tio) != 0)
        return false;
    // Reads never block in the driver; Read waits for input itself, at most 1 ms.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(Handle, TCSANOW, &tio) == 0;
}

bool TComm::Write(const std::string& bytes)
{
    if (!IsOpen())
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(Handle, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The driver's buffer is full: wait until it takes more, but never forever.
            pollfd pfd {Handle, POLLOUT, 0};
            const int r = poll(&pfd, 1, 1000);
            if (r > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0)
                continue;
            if (r < 0 && errno == EINTR)
                continue;
        }
        return false;
    }
    return true;
}

bool TComm::Read(std::string& out, int count)
{
    out.clear();
    if (!IsOpen() || count <= 0)
        return false;
    count = std::min(count, ReceiveBufferSize);
    pollfd pfd {Handle, POLLIN, 0};
    int r;
    do {
        r = poll(&pfd, 1, 1);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return false;
    if (r == 0)
        return true;  // time-out with nothing: success, empty
    if ((pfd.revents & POLLIN) == 0)
        return false;  // POLLHUP, POLLERR or POLLNVAL without data: the device has gone
    char buffer[ReceiveBufferSize];
    ssize_t n;
    do {
        n = read(Handle, buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0)
        return false;  // readable but end of file: the far side is gone
    out.assign(buffer, static_cast<size_t>(n));
    return true;
}

bool TComm::Purge()
{
    if (!IsOpen())
        return false;
    if (tcflush(Handle, TCIOFLUSH) != 0)
        return false;
    // tcflush succeeds on a pseudo-terminal whose far side has gone; a hang-up is a failure.
    pollfd pfd {Handle, 0, 0};
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return false;
    return true;
}

TPortProbe TryPort(int number)
{
    TPortProbe probe;
    probe.Name = "COM" + std::to_string(number);
    const TPortTarget target = ResolvePort(probe.Name);
    probe.Device = target.Device;
    probe.Error = target.Error;
    if (!target.Ok)
        return probe;
    const int fd = OpenExclusive(target.Device, probe.Error);
    if (fd < 0)
        return probe;
    ReleaseExclusive(fd);
    probe.Free = true;
    probe.Error = 0;
    return probe;
}

std::string ProbePort(int number)
{
    const TPortProbe probe = TryPort(number);
    return probe.Free ? probe.Name : std::string();
}
