// The board state record: its fresh state, what ResetState clears and keeps, and numbers
// on the wire that do not depend on the user's locale.

#include "protocol/Protocol.h"
#include "tests/protocol/ScriptedBoard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace {

// Every board field of the record set to something other than its initial value.
void FillBoardFields(TDRV_Protocol& p)
{
    // Each field gets a distinct nonzero value, and Unlocked and the three texts move off false
    // and empty, so any field ResetState misses fails ExpectBoardFieldsClear.
    p.SupplyVoltage = 1;
    p.MotorCurrent = 2;
    p.MotorSpeed = 3;
    p.ActualPower = 4;
    p.Position = 5;
    p.StatusBits = 6;
    p.Unlocked = true;
    p.ParamLock = 7;
    p.ErrorText.Set("error");
    p.PowerOnCount = 8;
    p.PowerOnTime = 9;
    p.MotorOnCount = 10;
    p.MotorOnTime = 11;
    p.CurrentFaultCount = 12;
    p.RelayFwdStrokes = 13;
    p.RelayRevStrokes = 14;
    p.PowerFailCount = 15;
    p.ProductName.Set("product");
    p.FirmwareVersion.Set("firmware");
    // Parameter i becomes 100 + i, so every slot differs from the default-constructed
    // TParameterSet compared against later.
    for (int i = 0; i < TParameterSet::Count; ++i)
        p.ParameterSet[i] = 100 + i;
}

// Only board fields are checked here. The link fields are left to each test, because a fresh
// object and ResetState treat them differently.
void ExpectBoardFieldsClear(const TDRV_Protocol& p)
{
    // StatusBits is read with load() and cast to int32_t, so it can share one array and one loop
    // of zero checks with the plain integer fields.
    const int32_t numbers[] = {p.SupplyVoltage, p.MotorCurrent, p.MotorSpeed, p.ActualPower,
        p.Position, static_cast<int32_t>(p.StatusBits.load()), p.ParamLock, p.PowerOnCount,
        p.PowerOnTime, p.MotorOnCount, p.MotorOnTime, p.CurrentFaultCount, p.RelayFwdStrokes,
        p.RelayRevStrokes, p.PowerFailCount};
    for (int32_t n : numbers)
        EXPECT_EQ(n, 0);
    EXPECT_FALSE(p.Unlocked);
    EXPECT_EQ(p.ErrorText.Get(), "");
    EXPECT_EQ(p.ProductName.Get(), "");
    EXPECT_EQ(p.FirmwareVersion.Get(), "");
    EXPECT_EQ(p.ParameterSet, TParameterSet {});
}

TEST(Record, FreshObjectIsClearAndIdle)
{
    TDRV_Protocol p;
    ExpectBoardFieldsClear(p);
    EXPECT_EQ(p.TickCount, 0u);
    EXPECT_FALSE(p.Busy);
    EXPECT_FALSE(p.Connected);
    EXPECT_FALSE(p.LinkLost);
    EXPECT_EQ(p.FailCount, 0);
    EXPECT_EQ(p.CommandBits, 0u);
    EXPECT_FALSE(p.Comm.IsOpen());
    EXPECT_EQ(p.Comm.BaudRate, 115200);
    EXPECT_EQ(p.Comm.Parity, 'N');
    EXPECT_EQ(p.Comm.DataBits, 8);
    EXPECT_EQ(p.Comm.StopBits, 1);
    // The idle loop counts nothing while disconnected.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(p.TickCount, 0u);
}

TEST(Record, ResetStateClearsTheBoardFieldsAndKeepsTheLinkFields)
{
    TDRV_Protocol p;
    FillBoardFields(p);
    p.TickCount = 5;
    p.Busy = true;
    p.LinkLost = true;
    p.FailCount = 3;
    p.CommandBits = 0x81;
    // ResetState must clear everything FillBoardFields set and leave the five link fields at the
    // values just assigned.
    p.ResetState();
    ExpectBoardFieldsClear(p);
    EXPECT_EQ(p.TickCount, 5u);
    EXPECT_TRUE(p.Busy);
    EXPECT_TRUE(p.LinkLost);
    EXPECT_EQ(p.FailCount, 3);
    EXPECT_EQ(p.CommandBits, 0x81u);
    // Busy is set back to false before p goes out of scope, so the destructor runs on an object
    // that is not marked busy.
    p.Busy = false;
}

TEST(Record, TextsReadWhileAnotherThreadReplacesThemAreWhole)
{
    TDRV_Protocol p;
    // The two texts differ in both length and fill character, so a read that mixed them, or caught
    // one half-written, matches neither.
    const std::string a(300, 'a'), b(200, 'b');
    std::atomic<bool> stop {false};
    std::thread writer([&] {
        // The writer sets b on even i and a on odd i until the main thread sets stop.
        for (int i = 0; !stop; ++i)
            p.ErrorText.Set(i % 2 ? a : b);
    });
    for (int i = 0; i < 20000; ++i) {
        const std::string seen = p.ErrorText.Get();
        // An empty string is accepted, because the reader can run before the writer's first Set.
        ASSERT_TRUE(seen.empty() || seen == a || seen == b);
    }
    // Without setting stop first, the writer would never leave its loop and join would never
    // return.
    stop = true;
    writer.join();
}

// Installs a German locale (decimal comma, dot as thousands separator) for one test.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setlocale switches the C library's locale; a system without de_DE.UTF-8 skips the test
        // instead of failing it.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
        try {
            // std::locale::global returns the global locale it replaces, which is kept for
            // TearDown; the std::locale constructor throws runtime_error when C++ does not know
            // the name.
            Previous = std::locale::global(std::locale("de_DE.UTF-8"));
        } catch (const std::runtime_error&) {
            // The C-level locale was already switched above, so it is set back before skipping.
            std::setlocale(LC_ALL, "C");
            GTEST_SKIP() << "locale de_DE.UTF-8 is not available to C++";
        }
        Installed = true;
    }
    void TearDown() override
    {
        // Previous holds a replaced locale only once Installed is true.
        if (Installed)
            std::locale::global(Previous);
        // The C library locale goes back to "C" in every case, also after a skip.
        std::setlocale(LC_ALL, "C");
    }
    std::locale Previous;
    bool Installed = false;
};

TEST_F(GermanLocale, NumbersOnTheWireIgnoreTheLocale)
{
    TScriptedBoard board;
    // A scale of 0.0 makes the clock's waits cost no real time, apart from the worker's floor,
    // while it still waits for the board to go idle after each one.
    TTestClock clock {0.0, &board};
    TDRV_Protocol p {clock.Function()};
    ASSERT_TRUE(p.Comm.Open("COM5", false));
    // The values include seven-digit numbers, negatives and zero; locale grouping would write
    // 1234567 as 1.234.567, which the expected body rules out.
    const int32_t values[] = {1234567, -5, 0, 100, 2, 1, 0, 2500, 500, 999999, -999999, 0, 7, 9999999, 1};
    for (int i = 0; i < TParameterSet::Count; ++i)
        p.ParameterSet[i] = values[i];
    EXPECT_TRUE(p.WriteParameters());
    const std::string body = "S1234567,-5,0,100,2,1,0,2500,500,999999,-999999,0,7,9999999,1,";
    ASSERT_EQ(board.Frames().size(), 1u);
    EXPECT_EQ(board.Frames()[0].Bytes, Framed(body));

    // The board answers a read with the same numbers under R, so reading them back checks parsing
    // as well as formatting.
    board.SetReply('R', Framed("R" + body.substr(1)));
    // Parameters are cleared first, so matching values can only come from the reply.
    p.ParameterSet = TParameterSet {};
    EXPECT_TRUE(p.ReadParameters());
    for (int i = 0; i < TParameterSet::Count; ++i)
        EXPECT_EQ(p.ParameterSet[i], values[i]) << ParameterAtWire(i).Key;

    // Parsing must keep -1234 and 1234567 whole, and must read 3F0 as hex, giving 0x3F0.
    board.SetReply('O', Framed("O-1234,150,3000,50,1234567,3F0,1,0,"));
    p.CommandBits = 0xB1;
    EXPECT_TRUE(p.PollStatus());
    // CommandBits 0xB1 goes out as the hex text B1 after O, followed by a space.
    EXPECT_EQ(board.Frames().back().Bytes, Framed("OB1 "));
    EXPECT_EQ(p.SupplyVoltage, -1234);
    EXPECT_EQ(p.Position, 1234567);
    EXPECT_EQ(p.StatusBits, 0x3F0u);
}

}  // namespace
