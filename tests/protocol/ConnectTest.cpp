// Opening and closing a connection against a scripted board: the handshake on the wire,
// each way it can fail, and the closing frame.

#include "protocol/Protocol.h"
#include "tests/protocol/ScriptedBoard.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

// Keeps only the raw bytes of each recorded frame, so a whole sequence can be compared in one
// EXPECT_EQ.
std::vector<std::string> Bytes(const std::vector<TWireFrame>& frames)
{
    std::vector<std::string> out;
    for (const TWireFrame& frame : frames)
        out.push_back(frame.Bytes);
    return out;
}

// The handshake is a bare CR, then "VT 99", then M, F and R requests, then an O poll that carries
// the preset CommandBits 0x93. A stale FailCount and LinkLost must not stop it, and LinkLost ends
// up cleared.
TEST(Connect, HandshakeGoesOutInOrderAndStoresTheReplies)
{
    TScriptedBoard board;
    TTestClock clock {0.0, &board};
    TDRV_Protocol proto {clock.Function()};
    // Blanks around the product text stay: only the diagnostic text is trimmed.
    board.SetReply('M', Framed("M  DRV-24  ;"));
    board.SetReply('F', Framed("FFW 1.00;"));
    board.SetReply('O', Framed("O1200,150,3000,50,1234,1F0,1,0,"));
    proto.CommandBits = 0x93;
    proto.FailCount = 4;
    proto.LinkLost = true;

    ASSERT_TRUE(proto.Connect("COM5"));
    const auto handshake = Bytes(board.Frames());
    // "M004D" is 'M' followed by its sum 77 = 0x4D; F (70 = 0x46) and R (82 = 0x52) follow the
    // same rule.
    const std::vector<std::string> want = {"\r", "VT 99\r", "M004D\r", "F0046\r", "R0052\r", Framed("O93 ")};
    ASSERT_GE(handshake.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(handshake.begin(), handshake.begin() + 6), want);
    // One clock wait is recorded per handshake step: the fourth is 100 ms and the rest are 50 ms.
    EXPECT_EQ(clock.Waits(), (std::vector<int> {50, 50, 50, 100, 50, 50}));
    EXPECT_TRUE(proto.Connected);
    EXPECT_FALSE(proto.LinkLost);
    EXPECT_EQ(proto.ProductName.Get(), "  DRV-24  ");
    EXPECT_EQ(proto.FirmwareVersion.Get(), "FW 1.00");
    EXPECT_EQ(proto.ParameterSet.MiddleBehaviour, 15);
    EXPECT_EQ(proto.Position, 1234);
    // The bits went out with the handshake's poll and are not sent again.
    EXPECT_EQ(proto.CommandBits & 0xF0, 0u);
    EXPECT_TRUE(proto.Disconnect());
}

// Each case leaves one request unanswered. Connect stops after that frame, closes the port and
// keeps whatever earlier replies stored, so product and firmware fill in as the silent letter
// moves later.
TEST(Connect, EachHandshakeFailureClosesThePortAndKeepsWhatArrived)
{
    struct Case {
        char silent;
        std::string sent;  // first byte of every frame the board saw
        std::string product, firmware;
        int32_t mode;  // ParameterSet.Mode after the failure
    } cases[] = {
        {'M', "\rVM", "", "", 0},
        {'F', "\rVMF", "DRV-24 Test Board", "", 0},
        {'R', "\rVMFR", "DRV-24 Test Board", "FW 1.00", 0},
        {'O', "\rVMFRO", "DRV-24 Test Board", "FW 1.00", 6},
    };
    for (const Case& c : cases) {
        TScriptedBoard board;
        TTestClock clock {0.0, &board};
        TDRV_Protocol proto {clock.Function()};
        board.SetReply(c.silent, "");
        EXPECT_FALSE(proto.Connect("COM5")) << c.silent;
        EXPECT_FALSE(proto.Connected) << c.silent;
        EXPECT_FALSE(proto.Comm.IsOpen()) << c.silent;
        // Gives any frame sent after the failure time to reach the board before Letters is read.
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(board.Letters(), c.sent) << c.silent;
        EXPECT_EQ(proto.ProductName.Get(), c.product) << c.silent;
        EXPECT_EQ(proto.FirmwareVersion.Get(), c.firmware) << c.silent;
        EXPECT_EQ(proto.ParameterSet.Mode, c.mode) << c.silent;
    }
}

TEST(Connect, GarbledIdentityReplyFails)
{
    TScriptedBoard board;
    TTestClock clock {0.0, &board};
    TDRV_Protocol proto {clock.Function()};
    // The checksum field "0000" does not match the body's sum, so Connect fails after M, just as
    // it does on silence.
    board.SetReply('M', "MDRV-24 0000\r");
    EXPECT_FALSE(proto.Connect("COM5"));
    EXPECT_EQ(board.Letters(), "\rVM");
    EXPECT_FALSE(proto.Comm.IsOpen());
}

TEST(Connect, PortThatCannotBeOpenedIsReportedOnceAndNothingIsSent)
{
    // With a private port directory, COM77 does not exist. The handler must see its name exactly
    // once, and no clock wait may be recorded, so nothing is sent and there is no delay before the
    // failure.
    UsePrivatePortDirectory();
    std::vector<std::string> reported;
    SetOpenErrorHandler([&](const std::string& name, int) { reported.push_back(name); });
    TTestClock clock {0.0};
    TDRV_Protocol proto {clock.Function()};
    EXPECT_FALSE(proto.Connect("COM77"));
    SetOpenErrorHandler(nullptr);
    EXPECT_EQ(reported, (std::vector<std::string> {"COM77"}));
    EXPECT_FALSE(proto.Comm.IsOpen());
    EXPECT_FALSE(proto.Connected);
    EXPECT_TRUE(clock.Waits().empty());
}

TEST(Disconnect, WithNoPortOpenClearsTheRecordAndKeepsTickCount)
{
    TTestClock clock {0.0};
    TDRV_Protocol proto {clock.Function()};
    proto.TickCount = 42;
    proto.CommandBits = 0x01;
    proto.FailCount = 11;
    proto.LinkLost = true;
    proto.Busy = true;
    proto.Position = 5;
    proto.Unlocked = true;
    proto.PowerOnTime = 120;
    proto.ErrorText.Set("E7");
    proto.ProductName.Set("DRV");
    proto.ParameterSet.Speed = 3000;

    EXPECT_TRUE(proto.Disconnect());
    // Even with no port open, Disconnect waits 200 ms and then 100 ms and succeeds. It resets the
    // state set above but keeps TickCount and CommandBits.
    EXPECT_EQ(clock.Waits(), (std::vector<int> {200, 100}));
    EXPECT_EQ(proto.TickCount, 42u);
    EXPECT_EQ(proto.CommandBits, 0x01u);
    EXPECT_EQ(proto.FailCount, 0);
    EXPECT_FALSE(proto.LinkLost);
    EXPECT_FALSE(proto.Busy);
    EXPECT_FALSE(proto.Connected);
    EXPECT_EQ(proto.Position, 0);
    EXPECT_FALSE(proto.Unlocked);
    EXPECT_EQ(proto.PowerOnTime, 0);
    EXPECT_EQ(proto.ErrorText.Get(), "");
    EXPECT_EQ(proto.ProductName.Get(), "");
    EXPECT_EQ(proto.ParameterSet, TParameterSet {});
}

TEST(Disconnect, ClosingFrameFollowsTheLastPollAndNothingFollowsIt)
{
    // A fast clock so that polls are in flight whenever Disconnect begins.
    TScriptedBoard board;
    TTestClock clock {0.0, &board};
    TDRV_Protocol proto {clock.Function()};
    for (int round = 0; round < 5; ++round) {
        board.ClearFrames();
        ASSERT_TRUE(proto.Connect("COM5")) << round;
        // Waits for the six handshake frames plus 10 + round polls, so each round starts
        // Disconnect at a different point in the polling.
        ASSERT_TRUE(board.WaitForFrames(6 + 10 + round, milliseconds(5000))) << round;
        EXPECT_TRUE(proto.Disconnect());
        EXPECT_FALSE(proto.Comm.IsOpen());
        std::this_thread::sleep_for(milliseconds(30));
        const auto frames = board.Frames();
        ASSERT_FALSE(frames.empty());
        // "Q99990135\r" is the closing body "Q9999" with its sum 309 = 0x0135.
        EXPECT_EQ(frames.back().Bytes, "Q99990135\r") << round;
        // The first 'Q' sits at the last index, so no closing frame went out earlier and no poll
        // followed it.
        EXPECT_EQ(board.Letters().find('Q'), frames.size() - 1) << board.Letters();
    }
}

TEST(Connect, WhileConnectedClosesTheOldBoardFirst)
{
    TScriptedBoard first {"COM5"};
    TScriptedBoard second {"COM6"};
    TTestClock clock {0.0, {&first, &second}};
    TDRV_Protocol proto {clock.Function()};
    second.SetReply('M', Framed("MSecond board;"));
    ASSERT_TRUE(proto.Connect("COM5"));
    ASSERT_TRUE(proto.Connect("COM6"));
    // Connecting to COM6 first sends the closing frame to the COM5 board, then runs the full
    // handshake on the new board.
    EXPECT_EQ(first.Frames().back().Bytes, "Q99990135\r");
    EXPECT_EQ(second.Letters().substr(0, 6), "\rVMFRO");
    // The scripted reply's ';' is dropped with the frame's tail, as it is for the other text
    // replies.
    EXPECT_EQ(proto.ProductName.Get(), "Second board");
    EXPECT_TRUE(proto.Disconnect());
    // Disconnect ends the session on the second board with the closing frame.
    EXPECT_EQ(second.Letters().back(), 'Q');
}

}  // namespace
