// A command succeeds only when the board was seen to take it: an answered status poll
// that carried it (or, for the encoder reset, the board's own reply and a poll after it).

#include "CliBoardFixture.h"

namespace {

bool AnyRequestBeginsWith(const std::vector<TSimFrame>& frames, const std::string& prefix)
{
    return std::any_of(frames.begin(), frames.end(),
                       [&](const TSimFrame& f) { return f.Received && StartsWith(f.Bytes, prefix); });
}

TEST_F(CliBoard, CommandsThatTheBoardSwallowsAreNotReportedDone)
{
    // The board answers the handshake and every plain poll, and swallows every request
    // that carries a command, as a board with a broken command path would.
    TSimOptions options;
    options.FaultProbability[static_cast<size_t>(TSimFault::SwallowCommands)] = 1.0;
    const auto board = StartBoard("COM5", options);
    const struct {
        std::vector<std::string> Args;
        const char* What;
        const char* Request;  // what the tool sent, so the board did have the chance
    } cases[] = {
        {{"-p", "COM5", "move", "fwd"}, "did not confirm the FWD command", "O10 "},
        {{"-p", "COM5", "move", "rev", "--wait", "--timeout", "20"}, "did not confirm the REV command", "O40 "},
        {{"-p", "COM5", "jog", "rev", "--for", "0.3"}, "did not confirm the jog", "O2 "},
        {{"-p", "COM5", "reset-encoder"}, "did not confirm the encoder reset", "Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[2]);
        board->ClearFrames();
        const TCliResult result = RunCli(c.Args);
        EXPECT_EQ(result.ExitCode, 1) << result.Err;
        EXPECT_EQ(result.Out, "");
        EXPECT_NE(result.Err.find("COM5 " + std::string(c.What)), std::string::npos) << result.Err;
        EXPECT_TRUE(AnyRequestBeginsWith(board->Frames(), c.Request));
        EXPECT_TRUE(StartsWith(Received(*board).back().Bytes, "Q9999")) << "the closing frame still goes out";
    }
    EXPECT_EQ(board->Status().Live.Position, 0) << "nothing the board swallowed moved the motor";
    EXPECT_FALSE(board->Status().Moving);
}

TEST_F(CliBoard, ConfirmedCommandsReportWhatTheBoardAnswered)
{
    TSimOptions fast;
    fast.TimeScale = 4;
    const auto board = StartBoard("COM5", fast);

    const TCliResult move = RunCli({"-p", "COM5", "move", "fwd"});
    ASSERT_EQ(move.ExitCode, 0) << move.Err;
    EXPECT_EQ(move.Out, "COM5: FWD sent.\n");
    EXPECT_TRUE(board->Status().Moving || board->Status().Live.Position > 0);
    ASSERT_EQ(RunCli({"-p", "COM5", "move", "fwd", "--wait", "--timeout", "30"}).ExitCode, 0);
    ASSERT_EQ(board->Status().Live.Position, 1000);

    // The position printed is the one the board reported after the reset, not a stale one.
    const TCliResult reset = RunCli({"-p", "COM5", "reset-encoder"});
    ASSERT_EQ(reset.ExitCode, 0) << reset.Err;
    EXPECT_EQ(reset.Out, "COM5: encoder reset; position now 0.\n");
    EXPECT_EQ(board->Status().Live.Position, 0);

    const TCliResult jog = RunCli({"-p", "COM5", "jog", "fwd", "--for", "0.5"});
    ASSERT_EQ(jog.ExitCode, 0) << jog.Err;
    const int32_t reported = std::stoi(jog.Out.substr(jog.Out.find("position ") + 9));
    EXPECT_GT(reported, 0) << jog.Out;
    EXPECT_EQ(reported, board->Status().Live.Position) << "the position after the release, as the board has it";
}

TEST_F(CliBoard, MoveWaitStopsAtAMotorThatStoppedShortAndQuotesTheBoard)
{
    // The motor gives up after half a second, far from FWD, with a diagnostic error.
    TSimOptions options;
    options.Parameters.MotorTimeout = 500;
    const auto board = StartBoard("COM5", options);
    const TCliResult move = RunCli({"-p", "COM5", "move", "fwd", "--wait", "--timeout", "20"});
    EXPECT_EQ(move.ExitCode, 1);
    EXPECT_EQ(move.Out, "");
    const int32_t position = board->Status().Live.Position;
    EXPECT_GT(position, 0);
    EXPECT_LT(position, 1000);
    EXPECT_EQ(move.Err, "COM5: the motor stopped at position " + std::to_string(position)
                            + " without reaching FWD; the board says \"Error 21: motor timeout\".\n");
}

}  // namespace
