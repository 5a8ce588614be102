// The recorder: the rows of one connection's answered polls from its start on, and a
// failed write that ends it with the rows before kept.

#include "recording/StatusCsv.h"
#include "tests/support/FileSizeLimit.h"
#include "recording/StatusRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class StatusRecorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/recorder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
        Path = (Dir / "run.csv").string();
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Publishes a sample of connection whose position is its sequence number.
    void Poll(uint64_t connection)
    {
        TLiveStatus live;
        live.Position = static_cast<int32_t>(Stream.LastSequence() + 1);
        Stream.Publish(connection, 0, live);
    }

    // The positions in the file's rows, after checking its header.
    std::vector<int> Positions() const
    {
        std::ifstream in(Path);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line + "\n", StatusCsvHeader());
        std::vector<int> positions;
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            std::string field;
            for (int i = 0; i <= 5; ++i)
                std::getline(fields, field, ',');
            positions.push_back(std::stoi(field));
        }
        return positions;
    }

    fs::path Dir;
    std::string Path;
    TStatusStream Stream;
};

TEST_F(StatusRecorder, RowsAreTheAnsweredPollsOfItsConnectionFromItsStartOn)
{
    TStatusRecorder recorder;
    Poll(1);  // before the start: not recorded
    ASSERT_TRUE(recorder.Start(Path, Stream, 1));
    EXPECT_TRUE(recorder.Recording());
    Poll(1);
    Poll(1);
    ASSERT_TRUE(recorder.Take(Stream));
    Poll(2);  // a sample of another connection is none of its rows
    Poll(1);
    ASSERT_TRUE(recorder.Take(Stream));
    ASSERT_TRUE(recorder.Take(Stream));
    Poll(1);  // taken by the stop
    ASSERT_TRUE(recorder.Stop(Stream));
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.Rows(), 4u);
    EXPECT_EQ(Positions(), (std::vector<int>{2, 3, 5, 6}));

    // A second recording into the same file appends, without a second header.
    ASSERT_TRUE(recorder.Start(Path, Stream, 1));
    Poll(1);
    ASSERT_TRUE(recorder.Stop(Stream));
    EXPECT_EQ(Positions(), (std::vector<int>{2, 3, 5, 6, 7}));
}

TEST_F(StatusRecorder, AFailedWriteEndsTheRecordingAndKeepsTheRowsBefore)
{
    TStatusRecorder recorder;
    ASSERT_TRUE(recorder.Start(Path, Stream, 1));
    for (int i = 0; i < 3; ++i)
        Poll(1);
    ASSERT_TRUE(recorder.Take(Stream));
    const auto written = static_cast<rlim_t>(fs::file_size(Path));
    // The disk fills up: the next row fits only in part.
    TFileSizeLimit limit(written + 10);
    ASSERT_TRUE(limit);
    for (int i = 0; i < 3; ++i)
        Poll(1);
    const TCsvWritten failed = recorder.Take(Stream);
    limit.Lift();

    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Message, "Cannot write the CSV file " + Path + ": the file would be larger than the system allows.");
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.Rows(), 3u);
    Poll(1);
    EXPECT_TRUE(recorder.Take(Stream)) << "an ended recording takes nothing";
    EXPECT_TRUE(recorder.Stop(Stream));
    EXPECT_EQ(Positions(), (std::vector<int>{1, 2, 3}));
}

}  // namespace
