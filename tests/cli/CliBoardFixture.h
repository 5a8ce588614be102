/*
 * Shared ground for the suites that run the tool as a child process against virtual boards served
 * inside the test process. It provides a reference parameter set, small text helpers, and a
 * fixture that gives each test a scratch folder and boards to start. UsePrivatePortDirectory runs
 * once per suite, before any test publishes a board. What the tool sent is checked afterwards by
 * reading the received frames from each board's frame log.
 */
#pragma once
// The tool run as a child process against virtual boards in the test's own process: the
// fixture and the small helpers every suite of the tool uses.

#include "CliProcess.h"

#include "parameterfile/ParameterFile.h"
#include "protocol/Protocol.h"
#include "serial/Commio.h"
#include "serial/PortNames.h"
#include "sim/SimServer.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A set that differs from a fresh virtual board's in every value, all within the window's bounds.
inline TParameterSet ReferenceSet()
{
    // The values include a negative PosREV and a MiddleBehaviour of 0, so sign handling and zero
    // values are exercised too.
    return {
        .RampUp = 1200,
        .Speed = 4500,
        .MinPower = 15,
        .MaxPower = 90,
        .Hall = 1,
        .Mode = 0,
        .Polarity = 1,
        .Current = 3000,
        .CurrentTimout = 450,
        .PosFW = 2000,
        .PosMID = 900,
        .PosREV = -100,
        .CanAddr = 7,
        .MotorTimeout = 20000,
        .MiddleBehaviour = 0,
    };
}

// Splits with getline on '\n', so a final line end adds no empty line, a '\r' stays part of its
// line, and an empty text gives no lines.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool StartsWith(const std::string& text, std::string_view prefix)
{
    // rfind starting at position 0 can only match at the very start, so this is a prefix test.
    return text.rfind(prefix, 0) == 0;
}

class CliBoard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UsePrivatePortDirectory(); }

    void SetUp() override
    {
        // Named after the process id, so test processes running side by side get separate folders.
        // Every test in one process reuses the same path, and TearDown removes it with its
        // contents.
        Folder = fs::temp_directory_path() / ("voreldrv-cli-test-" + std::to_string(getpid()));
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::unique_ptr<TSimServer> StartBoard(const std::string& name, TSimOptions options = {})
    {
        // A failed Start is only recorded through EXPECT and the board is returned anyway, so the
        // test goes on against a board that is not serving.
        auto board = std::make_unique<TSimServer>(std::move(options));
        std::string error;
        EXPECT_TRUE(board->Start(name, &error)) << error;
        return board;
    }

    std::string PathOf(const std::string& name) const { return (Folder / name).string(); }

    static std::vector<TSimFrame> Received(const TSimServer& board)
    {
        std::vector<TSimFrame> frames;
        for (const TSimFrame& frame : board.Frames())
            if (frame.Received)
                frames.push_back(frame);
        return frames;
    }

    // True once any received frame starts with S.
    static bool SentParameters(const TSimServer& board)
    {
        for (const TSimFrame& frame : Received(board))
            if (StartsWith(frame.Bytes, "S"))
                return true;
        return false;
    }

    // Waits until count received frames begin with prefix.
    static bool WaitForRequests(const TSimServer& board, const std::string& prefix, size_t count,
                                std::chrono::milliseconds timeout)
    {
        // Polls the frame log every 20 ms until the deadline. The count covers the whole log since
        // the start, so matching frames that arrived earlier count as well.
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            const std::vector<TSimFrame> frames = Received(board);
            if (static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const TSimFrame& f) {
                    return StartsWith(f.Bytes, prefix);
                })) >= count)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    fs::path Folder;
};
