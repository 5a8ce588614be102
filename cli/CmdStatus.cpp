#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "cli/CliSignals.h"
#include "cli/CliStatus.h"
#include "cli/Commands.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where CSV rows go: standard output or a file opened for appending.
class TCsvSink {
public:
    // False, with a message printed, when the file cannot be opened.
    bool Open(const std::string& path)
    {
        if (path == "-") {
            Fd = STDOUT_FILENO;
            return Write(CsvHeader());
        }
        Fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (Fd < 0) {
            std::cerr << "Cannot open the CSV file " << path << ": " << std::strerror(errno)
                      << "; check the folder and the name.\n";
            return false;
        }
        Owned = true;
        struct stat info {};
        // Rows are appended to an existing file; only a new or empty one gets the header.
        if (fstat(Fd, &info) == 0 && info.st_size == 0)
            return Write(CsvHeader());
        return true;
    }

    ~TCsvSink()
    {
        if (Owned)
            close(Fd);
    }

    // One whole line in one write, so that a reader never sees half a row.
    bool Write(const std::string& row)
    {
        const std::string line = row + "\n";
        size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = write(Fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int Fd = -1;
    bool Owned = false;
};

}  // namespace

int RunStatus(const TCliArgs& args)
{
    const bool watch = args.Has("--watch") || args.Has("--count");
    const long interval = args.Has("--interval") ? *ParsePositive(args.Value("--interval"), 3'600'000) : 100;
    const long count = args.Has("--count") ? *ParsePositive(args.Value("--count"), 1'000'000'000) : (watch ? 0 : 1);
    TCsvSink csv;
    const bool toCsv = args.Has("--csv");
    if (toCsv && !csv.Open(args.Value("--csv")))
        return ExitUsage;

    int exitCode = ExitOk;
    const auto session = ConnectFor(args, exitCode);
    if (!session)
        return exitCode;
    TDRV_Protocol& board = session->Board();

    // Readings follow a steady schedule, so that a slow terminal does not stretch it.
    auto next = std::chrono::steady_clock::now();
    for (long done = 0; count == 0 || done < count; ++done) {
        if (done > 0) {
            next += std::chrono::milliseconds(interval);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
            if (!SleepUnlessStopped(static_cast<int>(std::max<int64_t>(wait.count(), 0))))
                break;
        }
        if (board.LinkLost) {
            std::cerr << session->Port() << " stopped answering; check the cable and the board's power.\n";
            return ExitBoard;
        }
        const TStatusReading reading = TakeReading(board);
        if (toCsv) {
            if (!csv.Write(CsvRow(reading))) {
                std::cerr << "Cannot write the CSV file " << args.Value("--csv") << ": " << std::strerror(errno) << ".\n";
                return ExitBoard;
            }
        } else {
            std::cout << (args.Json ? ReadingJson(session->Port(), reading) : ReadingText(reading)) << std::endl;
            if (!std::cout)
                break;  // nobody reads any more
        }
        if (StopRequested())
            break;
    }
    // Ctrl-C is how a watch ends; it is no failure.
    return ExitOk;
}
