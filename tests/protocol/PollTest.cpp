// The poll loop against a scripted board: its schedule as the board saw it, lost-link
// counting, its silence during a GUI exchange, and one-shot command bits under stress.

#include "protocol/Protocol.h"
#include "tests/protocol/ScriptedBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <random>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Waits until the board has received count frames beginning with letter.
bool WaitForLetters(const TScriptedBoard& board, char letter, size_t count, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const std::string letters = board.Letters();
        if (static_cast<size_t>(std::count(letters.begin(), letters.end(), letter)) >= count)
            return true;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return false;
}

TEST(PollLoop, StatusEveryFifthTickCountersAndTextEveryTwentyFifth)
{
    TScriptedBoard board;
    TTestClock clock {1.0, &board};  // real waits: the schedule is measured
    TDRV_Protocol proto {clock.Function()};
    // The tick on which each request went out: the loop stands still inside its exchanges.
    std::vector<uint32_t> ticks;
    board.SetAnswer([&](const std::string& frame) -> std::string {
        if (frame[0] == 'O' || frame[0] == 'C' || frame[0] == 'D')
            ticks.push_back(proto.TickCount);
        switch (frame[0]) {
        case 'M': return Framed("MBoard;");
        case 'F': return Framed("F1.0;");
        case 'R': return Framed("R1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,");
        case 'O': return Framed("O1,2,3,4,5,6,1,0,");
        case 'C': return Framed("C1,2,3,4,5,6,7,8,");
        case 'D': return Framed("DOK;");
        default: return "";
        }
    });
    ASSERT_TRUE(proto.Connect("COM5"));
    ASSERT_TRUE(WaitForLetters(board, 'C', 3, milliseconds(20000)));
    proto.Disconnect();

    const auto frames = board.Frames();
    ASSERT_EQ(board.Letters().substr(0, 6), "\rVMFRO");
    std::vector<Clock::time_point> polls, counters;
    std::string order;
    for (size_t i = 6; i + 1 < frames.size(); ++i) {
        const char letter = frames[i].Bytes[0];
        order += letter;
        if (letter == 'O')
            polls.push_back(frames[i].Time);
        if (letter == 'C')
            counters.push_back(frames[i].Time);
    }
    EXPECT_EQ(frames.back().Bytes[0], 'Q');
    // Five status polls, then the counters and the text, over and over.
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], "OOOOOCD"[i % 7]) << order;
    ASSERT_GE(polls.size(), 15u);
    ASSERT_GE(counters.size(), 3u);
    // The first poll on the 5th counted tick, the counters and text on the 25th, after its poll.
    const std::vector<uint32_t> first = {0, 5, 10, 15, 20, 25, 25, 25, 30};
    ASSERT_GE(ticks.size(), first.size());
    EXPECT_EQ(std::vector<uint32_t>(ticks.begin(), ticks.begin() + first.size()), first);
    const double pollPeriod = Millis(polls[14] - polls[0]) / 14;
    const double slowPeriod = Millis(counters[2] - counters[0]) / 2;
    EXPECT_GT(pollPeriod, 80);
    EXPECT_LT(pollPeriod, 400);
    EXPECT_GT(slowPeriod, 450);
    EXPECT_LT(slowPeriod, 2000);
}

TEST(PollLoop, EleventhFailedPollLosesTheLinkEvenWithSuccessesBetween)
{
    TScriptedBoard board;
    TTestClock clock {0.0, &board};
    TDRV_Protocol proto {clock.Function()};
    // Status polls after the handshake's, counted from 1; ten of the first fifteen fail in
    // three different ways, the rest succeed until poll 25, the eleventh failure.
    const std::set<int> failing = {1, 2, 4, 5, 7, 9, 10, 12, 13, 15, 25};
    std::atomic<int> polls {-1};
    std::atomic<bool> holding {false}, release {false};
    board.SetAnswer([&](const std::string& frame) -> std::string {
        switch (frame[0]) {
        case 'M': return Framed("MBoard;");
        case 'F': return Framed("F1.0;");
        case 'R': return Framed("R1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,");
        case 'C': return Framed("C1,2,3,4,5,6,7,8,");
        case 'O': break;
        default: return "";
        }
        const int n = ++polls;
        if (n == 25) {
            // Holds the poll loop inside its 25th poll while the test looks at the record.
            holding = true;
            for (int i = 0; i < 2000 && !release; ++i)
                std::this_thread::sleep_for(milliseconds(1));
        }
        if (!failing.count(n))
            return Framed("O1,2,3,4,5,6,1,0,");
        switch (n % 3) {
        case 0: return "";
        case 1: return "O1,2,3,4,5,6,1,0,0000\r";
        default: return Framed("O1,2,3,4,5,6,1,");
        }
    });
    ASSERT_TRUE(proto.Connect("COM5"));

    const auto deadline = Clock::now() + milliseconds(10000);
    while (!holding && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
    ASSERT_TRUE(holding);
    EXPECT_EQ(proto.FailCount, 10);
    EXPECT_FALSE(proto.LinkLost);
    release = true;
    ASSERT_TRUE(WaitForLetters(board, 'O', 1 + 27, milliseconds(10000)));
    EXPECT_EQ(proto.FailCount, 11);
    EXPECT_TRUE(proto.LinkLost);
    // The loop goes on polling until the owner disconnects.
    EXPECT_TRUE(proto.Connected);
    proto.Disconnect();
    EXPECT_FALSE(proto.LinkLost);
    EXPECT_EQ(proto.FailCount, 0);
}

TEST(PollLoop, WriteParametersKeepsTheLoopOffTheWireAndTickCountStill)
{
    TScriptedBoard board;
    TTestClock clock {1.0, &board};
    TDRV_Protocol proto {clock.Function()};
    ASSERT_TRUE(proto.Connect("COM5"));
    ASSERT_TRUE(WaitForLetters(board, 'O', 1 + 3, milliseconds(5000)));

    Clock::time_point busySince;
    uint32_t ticksBefore = 0, ticksAfter = 0;
    clock.OnWait = [&](int milliseconds) {
        if (milliseconds == 200) {
            busySince = Clock::now();
        } else if (milliseconds == 300) {
            // The loop has had time to notice Busy; from here on it must stand still.
            ticksBefore = proto.TickCount;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            ticksAfter = proto.TickCount;
        }
    };
    EXPECT_TRUE(proto.WriteParameters());
    const auto returned = Clock::now();
    clock.OnWait = nullptr;
    EXPECT_EQ(ticksAfter, ticksBefore);

    std::string during;
    for (const TWireFrame& frame : board.Frames())
        if (frame.Time > busySince && frame.Time < returned)
            during += frame.Bytes[0];
    EXPECT_EQ(during, "S");
    // Counting and polling resume once Busy is clear again.
    const size_t before = board.FrameCount();
    ASSERT_TRUE(board.WaitForFrames(before + 1, milliseconds(5000)));
    EXPECT_EQ(board.Frames()[before].Bytes[0], 'O');
    EXPECT_GT(proto.TickCount, ticksAfter);
    proto.Disconnect();
}

// A board that holds its reply to the fifth status poll after the handshake (the poll of
// the 25th tick, with the counters and the text still to come) until released, so that
// a GUI-thread call can begin while the poll loop is inside that tick.
class THeldTick {
public:
    explicit THeldTick(TScriptedBoard& board)
    {
        board.SetAnswer([this](const std::string& frame) -> std::string {
            switch (frame[0]) {
            case 'M': return Framed("MBoard;");
            case 'F': return Framed("F1.0;");
            case 'R': return Framed("R1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,");
            case 'E': return Framed("E1");
            case 'O': break;
            default: return "";
            }
            if (++Polls == 5) {
                Holding = true;
                for (int i = 0; i < 2000 && !Released; ++i)
                    std::this_thread::sleep_for(milliseconds(1));
            }
            return Framed("O1,2,3,4,5,6,1,0,");
        });
    }
    bool WaitHolding()
    {
        const auto deadline = Clock::now() + milliseconds(10000);
        while (!Holding && Clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
        return Holding;
    }
    void Release() { Released = true; }

private:
    std::atomic<int> Polls {-1};
    std::atomic<bool> Holding {false}, Released {false};
};

TEST(PollLoop, ExchangesOfAnEndedConnectionAreSkippedUnderThePortLock)
{
    TScriptedBoard board;
    TTestClock clock {1.0, &board};
    TDRV_Protocol proto {clock.Function()};
    THeldTick held(board);
    ASSERT_TRUE(proto.Connect("COM5"));
    ASSERT_TRUE(held.WaitHolding());
    std::thread closing([&] { proto.Disconnect(); });
    while (proto.Connected)
        std::this_thread::sleep_for(milliseconds(1));
    held.Release();
    closing.join();
    // The poll in flight finishes; the counters and text of its tick are never sent.
    EXPECT_EQ(board.Letters(), std::string("\rVMFRO") + "OOOOOQ");
}

TEST(PollLoop, ExchangesOfATickBegunBeforeBusyWaitForTheGuiExchange)
{
    TScriptedBoard board;
    TTestClock clock {1.0, &board};
    TDRV_Protocol proto {clock.Function()};
    THeldTick held(board);
    ASSERT_TRUE(proto.Connect("COM5"));
    ASSERT_TRUE(held.WaitHolding());
    std::thread unlocking([&] { EXPECT_TRUE(proto.EnterPassword("pw")); });
    while (!proto.Busy)
        std::this_thread::sleep_for(milliseconds(1));
    held.Release();
    unlocking.join();
    proto.Disconnect();
    // Nothing of the held tick follows its poll once Busy is set: the E exchange comes next.
    EXPECT_EQ(board.Letters().substr(0, 13), std::string("\rVMFRO") + "OOOOO" + "EO");
}

TEST(PollLoop, StoppingTheWorkerEndsPollingPromptly)
{
    TScriptedBoard board;
    TTestClock clock {1.0, &board};
    std::optional<TDRV_Protocol> proto;
    proto.emplace(clock.Function());
    ASSERT_TRUE(proto->Connect("COM5"));
    ASSERT_TRUE(WaitForLetters(board, 'C', 1, milliseconds(5000)));
    const auto start = Clock::now();
    proto.reset();
    const auto stopped = Clock::now();
    // One loop iteration: a tick pause and at most three exchanges of 50 ms.
    EXPECT_LT(Millis(stopped - start), 1000);
    const size_t frames = board.FrameCount();
    std::this_thread::sleep_for(milliseconds(150));
    EXPECT_EQ(board.FrameCount(), frames);
}

// The command bits carried by a status request "O<hex> ".
uint32_t RequestBits(const std::string& frame)
{
    uint32_t bits = 0;
    const size_t blank = frame.find(' ');
    std::from_chars(frame.data() + 1, frame.data() + blank, bits, 16);
    return bits;
}

TEST(PollLoop, OneShotBitsSetFromOtherThreadsGoOutExactlyOnce)
{
    TScriptedBoard board;
    TTestClock clock {0.0, &board};
    TDRV_Protocol proto {clock.Function()};
    ASSERT_TRUE(proto.Connect("COM5"));
    proto.CommandBits |= TDRV_Protocol::JogFwdBit;
    clock.Floor = 0;  // the loop only ever waits for the board, so polls follow each other closely

    constexpr uint32_t shots[] = {0x10, 0x20, 0x40, 0x80};
    std::atomic<bool> stop {false};
    std::atomic<int> raised[4] = {};
    auto setter = [&](unsigned seed) {
        std::mt19937 random(seed);
        while (!stop) {
            const int k = static_cast<int>(random() % 4);
            // Only a bit that was clear is a new command; setting a pending one adds nothing.
            if (!(proto.CommandBits.fetch_or(shots[k]) & shots[k]))
                ++raised[k];
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 700));
        }
    };
    std::thread first(setter, 1u), second(setter, 2u);
    const auto deadline = Clock::now() + milliseconds(20000);
    while (Clock::now() < deadline && board.FrameCount() < 3000)
        std::this_thread::sleep_for(milliseconds(20));
    stop = true;
    first.join();
    second.join();
    // Let the last raised bits go out and reach the board.
    const auto drain = Clock::now() + milliseconds(5000);
    while ((proto.CommandBits & 0xF0) != 0 && Clock::now() < drain)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_EQ(proto.CommandBits & 0xF0, 0u);
    const std::string sofar = board.Letters();
    ASSERT_TRUE(WaitForLetters(board, 'O', std::count(sofar.begin(), sofar.end(), 'O') + 2, milliseconds(5000)));
    clock.Floor = 0.05;
    proto.Disconnect();

    int sent[4] = {};
    size_t requests = 0, withoutJog = 0;
    bool jogSeen = false;
    for (const TWireFrame& frame : board.Frames()) {
        if (frame.Bytes[0] != 'O')
            continue;
        ++requests;
        const uint32_t bits = RequestBits(frame.Bytes);
        jogSeen = jogSeen || (bits & TDRV_Protocol::JogFwdBit);
        if (jogSeen && !(bits & TDRV_Protocol::JogFwdBit))
            ++withoutJog;
        for (int k = 0; k < 4; ++k)
            sent[k] += (bits & shots[k]) ? 1 : 0;
    }
    EXPECT_GE(requests, 1000u);
    EXPECT_EQ(withoutJog, 0u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_GT(raised[k], 0);
        EXPECT_EQ(sent[k], raised[k]) << "bit " << shots[k];
    }
}

}  // namespace
