/*
 * Implements the test helpers. A temporary port directory is exported through VORELDRV_PORT_DIR. A
 * raw, non-blocking terminal handle sends framed requests and reads replies with poll-based
 * timeouts. A splitter extracts a reply's comma-separated fields.
 */
#include "SimLine.h"

#include "protocol/Codec.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

TScopedPortDir::TScopedPortDir()
{
    // mkdtemp fills in the XXXXXX part in place; if it fails, Dir stays empty.
    char pattern[] = "/tmp/voreldrv-simtest-XXXXXX";
    const char* made = mkdtemp(pattern);
    Dir = made ? made : "";
    // Overwrites any value already set in the environment.
    setenv("VORELDRV_PORT_DIR", Dir.c_str(), 1);
}

TScopedPortDir::~TScopedPortDir()
{
    // The variable is removed rather than set back to an earlier value.
    unsetenv("VORELDRV_PORT_DIR");
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(Dir, ignored);
}

TLine::TLine(const std::string& path)
{
    // On failure Fd stays -1, so IsOpen is false and every send fails.
    Fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return;
    termios tio {};
    tcgetattr(Fd, &tio);
    // Raw mode passes carriage returns through untranslated and makes data readable as soon as it
    // arrives.
    cfmakeraw(&tio);
    tcsetattr(Fd, TCSANOW, &tio);
}

TLine::~TLine()
{
    if (Fd >= 0)
        close(Fd);
}

bool TLine::SendRaw(const std::string& bytes)
{
    // A partial write counts as failure.
    return Fd >= 0 && write(Fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool TLine::Send(const std::string& body)
{
    return SendRaw(BuildFrame(body));
}

namespace {

// Recomputes the time left on each pass. It stops on timeout, on a poll timeout or error, on a
// read of zero or less (end of file, error or hang-up), or, when asked, once a carriage return is
// in the buffer. Bytes after that carriage return in the same read are kept.
std::string ReadUntil(int fd, std::chrono::milliseconds timeout, bool stopAtCr)
{
    std::string out;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd {fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        if (stopAtCr && out.find('\r') != std::string::npos)
            break;
    }
    return out;
}

}  // namespace

std::string TLine::ReadReply(std::chrono::milliseconds timeout)
{
    return ReadUntil(Fd, timeout, true);
}

std::string TLine::ReadFor(std::chrono::milliseconds time)
{
    return ReadUntil(Fd, time, false);
}

std::string TLine::Ask(const std::string& body, std::chrono::milliseconds timeout)
{
    // Discards unread input first, so bytes left over from an earlier reply are not taken as this
    // answer.
    tcflush(Fd, TCIFLUSH);
    Send(body);
    return ReadReply(timeout);
}

// Skips the lead character and the four checksum characters before the carriage return, and
// ignores anything after it. For example, "X1,2ABCD\r" has its carriage return at 8, giving body
// "1,2" and fields "1" and "2". A carriage return before position 5 gives no fields.
std::vector<std::string> ReplyFields(const std::string& frame)
{
    std::vector<std::string> fields;
    const size_t cr = frame.find('\r');
    if (cr == std::string::npos || cr < 5)
        return fields;
    std::string body = frame.substr(1, cr - 5);
    size_t start = 0;
    while (start < body.size()) {
        const size_t comma = body.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(body.substr(start));
            break;
        }
        fields.push_back(body.substr(start, comma - start));
        start = comma + 1;
    }
    return fields;
}
