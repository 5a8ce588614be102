// status --watch: every row is a status poll that the board answered, once. The board
// counts its status requests in the last field, so a repeated or stale row shows.

#include "CliBoardFixture.h"

#include <csignal>

namespace {

// The poll counter of every CSV row (the last column), header skipped.
std::vector<long> Counters(const std::string& csv)
{
    std::vector<long> counters;
    const std::vector<std::string> lines = Lines(csv);
    for (size_t i = 1; i < lines.size(); ++i)
        counters.push_back(std::stol(lines[i].substr(lines[i].rfind(',') + 1)));
    return counters;
}

// Waits until the watch has written at least rows rows.
bool WaitForRows(const TCliProcess& watch, size_t rows, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (Counters(watch.OutSoFar()).size() >= rows)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Status polls that the board answered, by the counter each answer carried.
std::vector<long> AnsweredPolls(const TSimServer& board)
{
    std::vector<long> answered;
    for (const TSimFrame& frame : board.Frames())
        if (!frame.Received && StartsWith(frame.Bytes, "O"))
            answered.push_back(std::stol(frame.Bytes.substr(frame.Bytes.rfind(',', frame.Bytes.size() - 7) + 1)));
    return answered;
}

struct TWatchRun {
    TCliResult Result;
    size_t RowsBeforeSilence = 0, RowsDuringSilence = 0;
};

// Runs a watch with args through half a second in which the board answers nothing (fewer
// failed polls than lose the link), then ends it with Ctrl-C.
TWatchRun WatchThroughSilence(TSimServer& board, const std::vector<std::string>& args)
{
    TWatchRun run;
    TCliProcess watch(args);
    EXPECT_TRUE(WaitForRows(watch, 4, 20s)) << watch.ErrSoFar();
    board.SetSilent(true);
    std::this_thread::sleep_for(300ms);
    run.RowsBeforeSilence = Counters(watch.OutSoFar()).size();
    std::this_thread::sleep_for(300ms);
    run.RowsDuringSilence = Counters(watch.OutSoFar()).size();
    board.SetSilent(false);
    EXPECT_TRUE(WaitForRows(watch, run.RowsDuringSilence + 4, 20s)) << watch.ErrSoFar();
    watch.Signal(SIGINT);
    run.Result = watch.Wait(30s);
    return run;
}

TEST_F(CliBoard, WatchRowsAreAnsweredPollsEachOnceAlsoThroughASilentSpell)
{
    TSimOptions options;
    options.CountPolls = true;
    const auto board = StartBoard("COM5", options);
    const TWatchRun run = WatchThroughSilence(*board, {"-p", "COM5", "status", "--watch", "--csv", "-"});
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Result.Err;
    EXPECT_EQ(run.RowsDuringSilence, run.RowsBeforeSilence) << "no row without an answer";

    const std::vector<long> counters = Counters(run.Result.Out);
    ASSERT_FALSE(counters.empty());
    for (size_t i = 1; i < counters.size(); ++i)
        EXPECT_LT(counters[i - 1], counters[i]) << "row " << i << " repeats or goes back";
    // Every status poll answered from the first row to the last is a row.
    const std::vector<long> answered = AnsweredPolls(*board);
    EXPECT_EQ(std::count_if(answered.begin(), answered.end(),
                            [&](long n) { return n >= counters.front() && n <= counters.back(); }),
              static_cast<long>(counters.size()));
}

TEST_F(CliBoard, IntervalThinsTheRowsOutWithoutRepeatingOne)
{
    TSimOptions options;
    options.CountPolls = true;
    const auto board = StartBoard("COM5", options);
    const TWatchRun run = WatchThroughSilence(*board, {"-p", "COM5", "status", "--watch", "--interval", "200", "--csv", "-"});
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Result.Err;
    EXPECT_LE(run.RowsDuringSilence, run.RowsBeforeSilence + 1) << "a row may wait for its interval, none for an answer";

    const std::vector<long> counters = Counters(run.Result.Out);
    ASSERT_FALSE(counters.empty());
    for (size_t i = 1; i < counters.size(); ++i)
        EXPECT_LT(counters[i - 1], counters[i]) << "row " << i << " repeats or goes back";
    // Thinned, not spaced out: the board answered more polls than the rows show.
    const std::vector<long> answered = AnsweredPolls(*board);
    EXPECT_GT(std::count_if(answered.begin(), answered.end(),
                            [&](long n) { return n >= counters.front() && n <= counters.back(); }),
              static_cast<long>(counters.size()));
}

}  // namespace
