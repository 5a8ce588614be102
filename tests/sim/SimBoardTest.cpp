/*
 * Tests the board model directly, with no serial line in between. TBoardRig keeps its own clock
 * and moves it 100 ms forward before each request. It wraps the request body in a frame, passes it
 * to Handle and splits the reply into fields. Motion is driven by command bits inside status polls
 * ("O" plus hex bits), and each test checks position, speed, power, current and the lamp and limit
 * bits. Some tests skip framing and call Advance and Status directly, to let time pass with no
 * console traffic.
 */
#include "SimLine.h"

#include "protocol/Codec.h"
#include "sim/SimBoard.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace std::chrono_literals;
using Clock = TSimBoard::Clock;

// Drives a board model with status polls 100 ms apart on a clock of its own.
struct TBoardRig {
    // Now is declared before Board, so it is already initialised when Board receives it as the
    // start time.
    explicit TBoardRig(TSimOptions options = {}) : Board(options, Now) {}

    struct TPoll {
        // Filled from reply fields 1 to 5 in this order; field 5 is hex, the rest decimal.
        int32_t Current, Speed, Power, Position;
        uint32_t Bits;
    };

    // A missing reply, or any reply without exactly eight fields, gives an all-zero TPoll, so its
    // Speed of 0 also ends PollUntilStill.
    TPoll Poll(uint32_t commandBits = 0)
    {
        Now += 100ms;
        const std::optional<std::string> body = Board.Handle(BuildFrame("O" + FormatHex(commandBits) + " "), Now);
        const std::vector<std::string> f = ReplyFields(BuildFrame(body.value_or("O")));
        if (f.size() != 8)
            return {};
        return {ParseDecimalField(f[1]), ParseDecimalField(f[2]), ParseDecimalField(f[3]),
                ParseDecimalField(f[4]), ParseHexField(f[5])};
    }

    // Polls until the motor stands (at most the given number of polls); the last poll.
    TPoll PollUntilStill(int polls = 200)
    {
        // The first poll always happens, so at most polls + 1 polls are made (20.1 s of model time
        // by default); a motor still moving after that returns its last moving poll.
        TPoll last = Poll();
        for (int i = 0; i < polls && last.Speed != 0; ++i)
            last = Poll();
        return last;
    }

    // Returns the reply body unframed, or an empty string when the board does not answer.
    std::string Ask(const std::string& body)
    {
        Now += 100ms;
        return Board.Handle(BuildFrame(body), Now).value_or("");
    }

    // The clock starts one hour after its epoch, not at the epoch itself.
    Clock::time_point Now = Clock::time_point() + 1h;
    TSimBoard Board;
};

// Command bits sent in a poll's hex field.
constexpr uint32_t JogFwd = 0x01, JogRev = 0x02, MoveFwd = 0x10, MoveMid = 0x20, MoveRev = 0x40, Stop = 0x80;
// Bits read back in reply field 5; LampFwd has the same value as MoveFwd but comes from the other
// direction of the exchange.
constexpr uint32_t LampFwd = 0x10, LampMid = 0x20, LimitFwd = 0x80, LimitMid = 0x100, LimitRev = 0x200;

TEST(SimBoard, OneShotMovesReachTheirPositionsAndLightTheLamps)
{
    TBoardRig rig;  // REV 0, MID 500, FWD 1000, SemiAuto, MID moves
    // Standing at REV 0, only the REV limit lamp is lit, with no command lamp.
    EXPECT_EQ(rig.Poll().Bits, LimitRev);

    // The command lamp is already lit in the reply to the poll that carries the command.
    EXPECT_EQ(rig.Poll(MoveFwd).Bits & LampFwd, LampFwd);
    const auto moving = rig.Poll();
    EXPECT_EQ(moving.Bits & LampFwd, LampFwd);
    EXPECT_GT(moving.Speed, 0);
    const auto atFwd = rig.PollUntilStill();
    EXPECT_EQ(atFwd.Position, 1000);
    EXPECT_EQ(atFwd.Bits, LimitFwd);  // command lamp out, limit lamp lit
    EXPECT_EQ(atFwd.Power, 0);

    rig.Poll(MoveMid);
    EXPECT_EQ(rig.Poll().Bits & LampMid, LampMid);
    const auto atMid = rig.PollUntilStill();
    EXPECT_EQ(atMid.Position, 500);
    EXPECT_EQ(atMid.Bits, LimitMid);

    rig.Poll(MoveRev);
    EXPECT_EQ(rig.PollUntilStill().Position, 0);
}

TEST(SimBoard, StopHaltsAndMidStopsWhenMiddleBehaviourIsStop)
{
    TSimOptions options;
    options.Parameters.MiddleBehaviour = 0;
    TBoardRig rig(options);
    rig.Poll(MoveFwd);
    rig.Poll();
    rig.Poll();
    // Stop acts within its own poll: speed drops to 0, and with the motor between limits no bit at
    // all stays lit.
    const auto halted = rig.Poll(Stop);
    EXPECT_EQ(halted.Speed, 0);
    EXPECT_EQ(halted.Bits, 0u);
    // A further 100 ms later the position has not moved.
    EXPECT_EQ(rig.Poll().Position, halted.Position);

    rig.Poll(MoveFwd);
    rig.Poll(MoveMid);  // "Stop" behaviour: the MID command stops the motor
    EXPECT_EQ(rig.Poll().Speed, 0);
}

TEST(SimBoard, SpeedRampsUpAndPowerStaysWithinItsBounds)
{
    TSimOptions options;
    // Target positions are far off, so the move is still ramping and cruising when the checks run.
    options.Parameters.RampUp = 1000;
    options.Parameters.PosFW = 100000;
    TBoardRig rig(options);
    rig.Poll(MoveFwd);
    int32_t previous = 0;
    for (int i = 0; i < 5; ++i) {  // half a second into a one-second ramp
        const auto p = rig.Poll();
        EXPECT_GT(p.Speed, previous);
        EXPECT_GE(p.Power, options.Parameters.MinPower);
        EXPECT_LE(p.Power, options.Parameters.MaxPower);
        previous = p.Speed;
    }
    // The command poll plus five more polls make 600 ms of a 1000 ms ramp, so the speed should be
    // near 0.6 of the target speed, within 0.15 of it.
    EXPECT_NEAR(previous, options.Parameters.Speed * 0.6, options.Parameters.Speed * 0.15);
    // Ten more polls bring the total to 1.6 s, well past the ramp.
    for (int i = 0; i < 10; ++i)
        rig.Poll();
    const auto cruising = rig.Poll();
    EXPECT_EQ(cruising.Speed, options.Parameters.Speed);
    EXPECT_EQ(cruising.Power, options.Parameters.MaxPower);
    EXPECT_GT(cruising.Current, 0);
}

TEST(SimBoard, JogRunsWhileHeldAndStopsOnReleaseSilenceOrLimit)
{
    TSimOptions options;
    options.Parameters.Mode = 0;  // Manual: one-shot moves do nothing, jogging does
    TBoardRig rig(options);
    rig.Poll(MoveFwd);
    // In Manual mode the one-shot move left the speed at 0.
    EXPECT_EQ(rig.Poll().Speed, 0);

    rig.Poll(JogFwd);
    // Speed shows on the second poll with the jog bit held.
    const auto held = rig.Poll(JogFwd);
    EXPECT_GT(held.Speed, 0);
    EXPECT_EQ(held.Bits & LampFwd, LampFwd);
    // A poll without the jog bit stops the motor at once.
    const auto released = rig.Poll();
    EXPECT_EQ(released.Speed, 0);
    EXPECT_EQ(rig.Poll().Position, released.Position);

    rig.Poll(JogFwd);
    // Advance lets 600 ms pass with no poll at all, and a jog left held that long must end.
    rig.Now += 600ms;  // the console went quiet with the bit set
    rig.Board.Advance(rig.Now);
    EXPECT_FALSE(rig.Board.Status().Moving);

    // Jogs forward for up to 101 polls (10.1 s) until the FWD limit lamp appears.
    const auto atLimit = [&] {
        TBoardRig::TPoll p = rig.Poll(JogFwd);
        for (int i = 0; i < 100 && !(p.Bits & LimitFwd); ++i)
            p = rig.Poll(JogFwd);
        return p;
    }();
    EXPECT_EQ(atLimit.Position, 1000);
    EXPECT_EQ(atLimit.Bits & LimitFwd, LimitFwd);
    EXPECT_EQ(rig.Poll(JogFwd).Speed, 0);  // held against the limit switch
    rig.Poll(JogRev);
    EXPECT_GT(rig.Poll(JogRev).Speed, 0);  // but free the other way
}

TEST(SimBoard, ResetEncoderZeroesThePosition)
{
    TBoardRig rig;
    rig.Poll(MoveMid);
    EXPECT_EQ(rig.PollUntilStill().Position, 500);
    // The encoder reset answers "Z1".
    EXPECT_EQ(rig.Ask("Z"), "Z1");
    EXPECT_EQ(rig.Poll().Position, 0);
}

TEST(SimBoard, CountersGrowWithTimeAndMotion)
{
    TBoardRig rig;
    // The counters reply "C" carries eight fields, compared before and after one forward and one
    // reverse move.
    const std::vector<std::string> before = ReplyFields(BuildFrame(rig.Ask("C")));
    rig.Poll(MoveFwd);
    rig.PollUntilStill();
    rig.Poll(MoveRev);
    rig.PollUntilStill();
    const std::vector<std::string> after = ReplyFields(BuildFrame(rig.Ask("C")));
    ASSERT_EQ(before.size(), 8u);
    ASSERT_EQ(after.size(), 8u);
    // Difference of field i between the two readings.
    auto grew = [&](int i) { return std::stoi(after[i]) - std::stoi(before[i]); };
    EXPECT_GE(grew(1), 5);  // powered seconds
    EXPECT_EQ(grew(2), 2);  // two motor starts
    EXPECT_GE(grew(3), 5);  // motor seconds
    EXPECT_EQ(grew(5), 1);  // one FWD relay stroke
    EXPECT_EQ(grew(6), 1);  // one REV relay stroke
    // Field 0 must not change with these moves.
    EXPECT_EQ(grew(0), 0);
}

TEST(SimBoard, OverCurrentStopsTheMotorAndReportsAnError)
{
    TBoardRig rig;
    // The extra load must trip the board within six polls, which is 600 ms after the move starts.
    rig.Board.SetExtraLoad(5000);
    rig.Poll(MoveFwd);
    for (int i = 0; i < 6; ++i)
        rig.Poll();
    const TSimStatus status = rig.Board.Status();
    EXPECT_FALSE(status.Moving);
    EXPECT_NE(status.DiagnosticText.find("Error"), std::string::npos);
    // A fresh rig built only for its starting counters shows that counter 4 rose by exactly one.
    EXPECT_EQ(status.Counters[4], TBoardRig().Board.Status().Counters[4] + 1);
}

TEST(SimBoard, DiagnosticTextChangesNowAndThenAndSometimesReportsAnError)
{
    TBoardRig rig;
    std::set<std::string> seen;
    // 30 steps of 10 s give five minutes of model time, in which the text must take at least three
    // values, one of them an error.
    for (int minute = 0; minute < 30; ++minute) {
        rig.Now += 10s;
        rig.Board.Advance(rig.Now);
        seen.insert(rig.Board.Status().DiagnosticText);
    }
    EXPECT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& t) { return t.find("Error") != std::string::npos; }));

    // A text that has been set stays put through ten more minutes of model time.
    rig.Board.SetDiagnosticText("Held");
    rig.Now += 10min;
    rig.Board.Advance(rig.Now);
    EXPECT_EQ(rig.Board.Status().DiagnosticText, "Held");
}

}  // namespace
