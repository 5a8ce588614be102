#include "cli/CliPassword.h"

#include "cli/CliSignals.h"
#include "protocol/PasswordRules.h"

#include <cerrno>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

// One line from fd, byte by byte so that nothing after it is consumed; nothing at end of
// input before any byte, or on an interrupted read.
std::optional<std::string> ReadLine(int fd)
{
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            return std::nullopt;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (c == '\n')
            break;
        // Enough to tell a password that is too long; the rest of the line is dropped.
        if (line.size() < 64)
            line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> ReadPassword(const std::string& prompt)
{
    const int fd = STDIN_FILENO;
    termios saved {};
    if (!isatty(fd) || tcgetattr(fd, &saved) != 0)
        return ReadLine(fd);

    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    tcsetattr(fd, TCSAFLUSH, &quiet);
    // The prompt follows the switch, so that nothing typed after it can echo.
    (void)!write(STDERR_FILENO, prompt.data(), prompt.size());
    std::optional<std::string> line = ReadLine(fd);
    tcsetattr(fd, TCSAFLUSH, &saved);
    (void)!write(STDERR_FILENO, "\n", 1);
    return line;
}

std::string PasswordProblem(const std::string& password)
{
    if (password.empty())
        return "The password is empty.";
    if (password.size() > static_cast<size_t>(PasswordMaxLength))
        return "The password is longer than " + std::to_string(PasswordMaxLength) + " characters.";
    for (const char c : password)
        if (!IsPasswordChar(c))
            return "The password holds a character that a board password cannot hold; allowed are letters, "
                   "digits and the signs " + std::string(PasswordSigns) + ".";
    return {};
}

std::optional<std::string> AskPassword(const std::string& prompt)
{
    const std::optional<std::string> password = ReadPassword(prompt);
    if (!password) {
        std::cerr << (StopRequested() ? "Interrupted; nothing was sent to the board.\n"
                                      : "No password given; type it at the prompt or give it on standard input.\n");
        return std::nullopt;
    }
    if (const std::string problem = PasswordProblem(*password); !problem.empty()) {
        std::cerr << problem << " Nothing was sent to the board.\n";
        return std::nullopt;
    }
    return password;
}

bool PasswordFromTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}
