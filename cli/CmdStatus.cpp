#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/CliSignals.h"
#include "cli/CliStatus.h"
#include "cli/Commands.h"
#include "recording/CsvFile.h"
#include "recording/StatusCsv.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for the next answered poll looks at the stop flag and the link.
constexpr auto StopCheck = std::chrono::milliseconds(50);

// Where the rows of one status command go.
class TStatusRows {
public:
    TStatusRows(const TCliArgs& args)
        : Args(args), ToFile(args.Has("--csv") && args.Value("--csv") != "-"), CsvOut(args.Value("--csv") == "-"),
          Csv(StatusCsvHeader())
    {
    }

    // Opens the CSV file before the board is touched, so that a bad name fails at once.
    bool Open()
    {
        if (!ToFile)
            return true;
        const TCsvWritten opened = Csv.Open(Args.Value("--csv"));
        if (!opened)
            std::cerr << opened.Message << "\n";
        return static_cast<bool>(opened);
    }

    // One row per sample: to the CSV file, and to standard output as CSV, JSON or text.
    bool Write(const std::string& port, const TStatusSample& sample)
    {
        if (ToFile) {
            if (const TCsvWritten written = Csv.Append(StatusCsvRow(sample)); !written) {
                std::cerr << written.Message << "\n";
                return false;
            }
            if (!Args.Json)
                return true;
        }
        if (CsvOut) {
            // Standard output gets its header with its first row too.
            const bool first = !HeaderPrinted;
            HeaderPrinted = true;
            return Print((first ? StatusCsvHeader() : std::string()) + StatusCsvRow(sample));
        }
        return Print((Args.Json ? ReadingJson(port, sample) : ReadingText(sample)) + "\n");
    }

    // The final flush and close of the CSV file.
    bool Close()
    {
        const TCsvWritten closed = Csv.Close();
        if (!closed)
            std::cerr << closed.Message << "\n";
        return static_cast<bool>(closed);
    }

private:
    const TCliArgs& Args;
    const bool ToFile;  // --csv FILE
    const bool CsvOut;  // --csv -
    bool HeaderPrinted = false;
    TCsvFile Csv;
};

}  // namespace

int RunStatus(const TCliArgs& args)
{
    const bool watch = args.Has("--watch") || args.Has("--count");
    const long count = args.Has("--count") ? *ParsePositive(args.Value("--count"), 1'000'000'000) : (watch ? 0 : 1);
    // Without --interval every answered poll gives a row; with it, at most one per interval.
    const auto interval = std::chrono::milliseconds(
        args.Has("--interval") ? *ParsePositive(args.Value("--interval"), 3'600'000) : 0);
    TStatusRows rows(args);
    if (!rows.Open())
        return ExitLocal;

    int exitCode = ExitOk;
    const auto session = ConnectFor(args, exitCode);
    if (!session)
        return exitCode;
    const TStatusStream& polls = session->Polls();

    // The first row is the newest answer there is (that of the handshake, or of the
    // password's poll with --unlock); every row after it is a later answer.
    uint64_t last = std::max<uint64_t>(polls.LastSequence(), 1) - 1;
    long done = 0;
    Clock::time_point due = Clock::now();
    while (count == 0 || done < count) {
        // Rows come only from polls the board has answered since the last row.
        for (;;) {
            if (StopRequested())
                return rows.Close() ? (watch ? ExitOk : ExitInterrupted) : ExitLocal;
            if (polls.LastSequence() != last)
                break;
            if (session->Board().LinkLost) {
                rows.Close();
                std::cerr << session->Port() << " stopped answering; check the cable and the board's power.\n";
                return ExitBoard;
            }
            polls.WaitNewer(last, StopCheck);
        }
        std::vector<TStatusSample> fresh;
        if (interval.count() > 0) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            if (done > 0 && !SleepUnlessStopped(static_cast<int>(wait.count())))
                return rows.Close() ? ExitOk : ExitLocal;  // only a watch has a second row
            due = Clock::now() + interval;
            fresh.push_back(*polls.Newest());
        } else {
            fresh = polls.After(last);
        }
        for (const TStatusSample& sample : fresh) {
            if (count != 0 && done >= count)
                break;
            if (!rows.Write(session->Port(), sample)) {
                rows.Close();
                return ExitLocal;
            }
            last = sample.Sequence;
            ++done;
        }
    }
    return rows.Close() ? ExitOk : ExitLocal;
}
