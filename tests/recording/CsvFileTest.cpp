// The CSV file that status rows are appended to: when the header goes out, and that every
// failure is told.

#include "recording/CsvFile.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string Header = "time,value\n";

class CsvFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/csvfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string PathOf(const std::string& name) const { return (Dir / name).string(); }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path Dir;
};

TEST_F(CsvFile, HeaderGoesOutWithTheFirstLineOfANewOrEmptyFileOnly)
{
    const std::string path = PathOf("run.csv");
    {
        // A run that never got a reading leaves no file behind, not even a header.
        TCsvFile file(Header);
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(fs::exists(path)) << "made at once, so that a bad name fails early";
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(fs::exists(path));
    }
    for (const char* line : {"1,a\n", "2,b\n"}) {
        // Two runs over one file: the second appends without a second header.
        TCsvFile file(Header);
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Append(line));
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(Contents(path), Header + "1,a\n2,b\n");
    {
        // An existing file is kept even when a run gets no line.
        TCsvFile file(Header);
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(Contents(path), Header + "1,a\n2,b\n");
    }

    const std::string empty = PathOf("empty.csv");
    std::ofstream(empty).close();
    TCsvFile file(Header);
    ASSERT_TRUE(file.Open(empty));
    ASSERT_TRUE(file.Append("3,c\n"));
    EXPECT_EQ(file.Lines(), 1u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Contents(empty), Header + "3,c\n");
}

TEST_F(CsvFile, WhatCannotBeWrittenIsRefusedWithItsCause)
{
    fs::create_directory(PathOf("folder"));
    const struct {
        std::string Path;
        const char* Reason;
    } cases[] = {
        {PathOf("folder"), "it is a folder, not a file"},
        {"/dev/null", "it is a device, not a regular file"},
        {PathOf("none/run.csv"), "its folder does not exist"},
        {PathOf("folder/"), "it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        TCsvFile file(Header);
        const TCsvWritten opened = file.Open(c.Path);
        EXPECT_FALSE(opened) << c.Path;
        EXPECT_EQ(opened.Message, "Cannot write the CSV file " + c.Path + ": " + c.Reason + ".");
    }
}

TEST_F(CsvFile, AFailedWriteLeavesOnlyWholeLines)
{
    const std::string path = PathOf("limited.csv");
    const std::string line(40, 'x');
    // The file size limit lets the second line only half in: that write is short, and the
    // rest of it fails, as on a disk that fills up.
    TFileSizeLimit limit(Header.size() + line.size() + 1 + line.size() / 2);
    ASSERT_TRUE(limit);
    TCsvFile file(Header);
    const bool opened = static_cast<bool>(file.Open(path));
    const bool first = opened && file.Append(line + "\n");
    const TCsvWritten second = file.Append(line + "\n");
    limit.Lift();
    ASSERT_TRUE(opened && first);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.Reason, "the file would be larger than the system allows");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Contents(path), Header + line + "\n");
}

}  // namespace
