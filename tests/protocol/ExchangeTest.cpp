// Each board command against a scripted board on a pseudo-terminal: the bytes on the
// wire, the waits, Busy, and what the replies leave in the record. The port is opened
// directly, so the poll loop stays idle and only the command under test talks.

#include "protocol/Protocol.h"
#include "tests/protocol/ScriptedBoard.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

// Fixture shared by every exchange test: a scripted board behind a pseudo-terminal, a test clock
// that answers for the board, and a protocol record whose Busy flag is sampled at each wait.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the port is opened, without connecting, so the board has received no frame when a
        // test begins. OnWait records Busy at every wait, which lets a test tell GUI exchanges
        // from polls.
        ASSERT_TRUE(Proto.Comm.Open("COM5", false));
        Clock.OnWait = [this](int) { BusyAtWaits.push_back(Proto.Busy); };
    }

    // Raw bytes left waiting in the console's input, as from an earlier late reply.
    void Leftover(const std::string& bytes)
    {
        // These ASSERTs end only this helper, not the calling test. Waiting until the terminal
        // side holds every byte makes sure the bytes are already in the input before the command
        // under test runs.
        ASSERT_TRUE(Board.Pty().WriteMaster(bytes));
        ASSERT_TRUE(Board.Pty().WaitTerminalInput(bytes.size(), milliseconds(1000)));
    }

    // Gives the bytes of the single frame the board received, or a marker such as "<2 frames>", so
    // a wrong count shows in the failure message instead of causing an out-of-range read.
    std::string OnlyFrame() const
    {
        const auto frames = Board.Frames();
        return frames.size() == 1 ? frames[0].Bytes : "<" + std::to_string(frames.size()) + " frames>";
    }

    // Members are built in declaration order: the clock takes the board's address and the record
    // takes the clock's function, so Board, Clock and Proto must stay in this order.
    TScriptedBoard Board;
    TTestClock Clock {0.0, &Board};  // the board is waited for, so waits need no real time
    TDRV_Protocol Proto {Clock.Function()};
    std::vector<bool> BusyAtWaits;
};

TEST_F(Exchange, StatusReplyStoresItsEightValuesAfterPurgingOldInput)
{
    // The four digits after the eighth comma close the frame, so eight comma-ended values are
    // read. The stale bytes queued next must be purged by PollStatus, or they would be parsed
    // first.
    Board.SetReply('O', "O1200,150,3000,50,1234,1F0,1,0,0602\r");
    Leftover("stale reply\r");
    EXPECT_TRUE(Proto.PollStatus());
    EXPECT_EQ(OnlyFrame(), Framed("O0 "));
    EXPECT_EQ(Proto.SupplyVoltage, 1200);
    EXPECT_EQ(Proto.MotorCurrent, 150);
    EXPECT_EQ(Proto.MotorSpeed, 3000);
    EXPECT_EQ(Proto.ActualPower, 50);
    EXPECT_EQ(Proto.Position, 1234);
    EXPECT_EQ(Proto.StatusBits, 0x1F0u);
    EXPECT_TRUE(Proto.Unlocked);
    EXPECT_EQ(Proto.ParamLock, 0);
    // There is one 50 ms wait for the reply, taken with Busy clear, so a status poll does not mark
    // itself as a GUI exchange.
    EXPECT_EQ(Clock.Waits(), (std::vector<int> {50}));
    EXPECT_EQ(BusyAtWaits, (std::vector<bool> {false}));
}

TEST_F(Exchange, StatusFieldListsStoreUpToTheFirstMissingComma)
{
    struct Case {
        const char* what;
        std::string reply;
        bool result;
        int32_t position, paramLock;
    } cases[] = {
        {"seven fields", Framed("O1,2,3,4,5,6,7,"), false, 5, 99},
        {"nine fields", Framed("O1,2,3,4,5,6,7,8,9,"), true, 5, 8},
        // The eighth field runs on into the checksum digits up to a comma after the frame.
        {"comma after the frame", Framed("O1,2,3,4,5,6,7,8") + ",", true, 5, 0},
        {"no fields", Framed("O"), false, 99, 99},
        {"bad checksum", "O1,2,3,4,5,6,7,8,0000\r", false, 99, 99},
        {"nothing", "", false, 99, 99},
    };
    for (const Case& c : cases) {
        // The 99 sentinels show which fields a reply wrote. A field is stored only when its comma
        // is present, and success needs all eight, so seven fields set Position but leave
        // ParamLock. A reply without any comma, or one failing its checksum, stores nothing.
        Proto.Position = 99;
        Proto.ParamLock = 99;
        Board.SetReply('O', c.reply);
        EXPECT_EQ(Proto.PollStatus(), c.result) << c.what;
        EXPECT_EQ(Proto.Position, c.position) << c.what;
        EXPECT_EQ(Proto.ParamLock, c.paramLock) << c.what;
    }
}

TEST_F(Exchange, StatusFieldConversions)
{
    // Decimal field 1, hexadecimal field 6 and flag field 7 of one status reply.
    struct Case {
        std::string decimal;
        int32_t supply;
        std::string hex;
        uint32_t bits;
        std::string flag;
        bool unlocked;
    } cases[] = {
        {"1200", 1200, "1F0", 0x1F0, "1", true},
        {"  -5", -5, "3f0", 0x3F0, "5", true},
        {"+7", 7, "230", 0x230, "0", false},
        {"12a", 0, "-1", 0, "x", false},
        {"", 0, "", 0, "", false},
        {"5 ", 0, " 1", 0, "1 ", false},
        {"2147483648", 0, "100000000", 0, "-1", true},
        {"-2147483648", INT32_MIN, "FFFFFFFF", 0xFFFFFFFF, "  2", true},
        {"0x10", 0, "0x10", 0, "$1", false},
        {"$10", 0, "$10", 0, "0x1", false},
    };
    for (const Case& c : cases) {
        // Each case starts from values its reply must overwrite. The 777s and the inverted flag
        // prove that a field which does not convert is stored as 0 or false rather than left
        // alone.
        Proto.SupplyVoltage = 777;
        Proto.StatusBits = 777;
        Proto.Unlocked = !c.unlocked;
        // Every reply passes its checksum, so only the conversions differ. Decimals take leading
        // blanks and a sign, but no trailing blank, letters, prefix or value past int32, so
        // "2147483648" gives 0. Hex takes either letter case up to eight digits, but no blank or
        // sign. The flag is true for any whole decimal but zero, such as "-1" or "  2".
        Board.SetReply('O', Framed("O" + c.decimal + ",0,0,0,0," + c.hex + "," + c.flag + ",0,"));
        EXPECT_TRUE(Proto.PollStatus());
        EXPECT_EQ(Proto.SupplyVoltage, c.supply) << '"' << c.decimal << '"';
        EXPECT_EQ(Proto.StatusBits, c.bits) << '"' << c.hex << '"';
        EXPECT_EQ(Proto.Unlocked, c.unlocked) << '"' << c.flag << '"';
    }
}

TEST_F(Exchange, StatusPollTakesTheOneShotBitsEvenWhenItFails)
{
    Board.SetReply('O', "");
    // 0x93 goes out as "O93 " and comes back as 0x03. The 0x90 bits are taken by the request
    // whether or not a reply arrives, so the next poll does not repeat them, while the low bits
    // stay.
    Proto.CommandBits = 0x93;
    EXPECT_FALSE(Proto.PollStatus());
    EXPECT_EQ(Proto.CommandBits, 0x03u);
    Proto.CommandBits = 0x10;
    EXPECT_FALSE(Proto.PollStatus());
    EXPECT_EQ(Proto.CommandBits, 0u);
    const auto frames = Board.Frames();
    ASSERT_EQ(frames.size(), 2u);
    // The whole request bytes, with checksum digits and carriage return, show that each request
    // carried the bits held when it was sent.
    EXPECT_EQ(frames[0].Bytes, "O93 00DB\r");
    EXPECT_EQ(frames[1].Bytes, "O10 00D0\r");
}

TEST_F(Exchange, CountersFillTheirEightFields)
{
    Board.SetReply('C', Framed("C11,120,13,14,15,16,17,-18,"));
    EXPECT_TRUE(Proto.ReadCounters());
    // The counters request carries no field, so its bytes are fixed.
    EXPECT_EQ(OnlyFrame(), "C0043\r");
    const int32_t got[] = {Proto.PowerOnCount, Proto.PowerOnTime, Proto.MotorOnCount,
        Proto.MotorOnTime, Proto.CurrentFaultCount, Proto.RelayFwdStrokes,
        Proto.RelayRevStrokes, Proto.PowerFailCount};
    const int32_t want[] = {11, 120, 13, 14, 15, 16, 17, -18};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
    // Seven fields fail the read yet still store the first seven, and PowerFailCount keeps the -18
    // of the earlier reply.
    Board.SetReply('C', Framed("C1,2,3,4,5,6,7,"));
    EXPECT_FALSE(Proto.ReadCounters());
    EXPECT_EQ(Proto.RelayRevStrokes, 7);
    EXPECT_EQ(Proto.PowerFailCount, -18);
}

TEST_F(Exchange, ErrorTextIsCutFromAllBytesReadAndTrimmed)
{
    struct Case {
        const char* what;
        std::string leftover, reply;
        bool result;
        std::string text;
    } cases[] = {
        {"blanks and controls around", "", Framed("D \t Motor stall  \x01."), true, "Motor stall"},
        {"seven bytes", "", Framed("DX"), true, ""},
        {"eight bytes", "", Framed("DXY"), true, "X"},
        // "DHello." sums to 0x0266: two extra bytes move the cut two places into the digits.
        {"bytes after the frame", "", Framed("DHello.") + "xy", true, "Hello.0"},
        // No purge before D: the earlier frame is judged and the text spans both.
        {"leftover frame first", Framed("Dold."), Framed("Dnew."), true, "old.01B1\rDnew"},
        {"no reply", "", "", false, "kept"},
        {"bad checksum", "", "DHello.0000\r", false, "kept"},
    };
    for (const Case& c : cases) {
        // The "kept" value shows that a failed read leaves the previous text in place.
        Proto.ErrorText.Set("kept");
        if (!c.leftover.empty())
            Leftover(c.leftover);
        Board.SetReply('D', c.reply);
        // The text runs from the second byte to the seventh from the end of everything read, then
        // is trimmed. Framed "DX" is seven bytes and gives nothing, and "DXY" gives "X". The
        // body's last character, such as the '.', is always dropped.
        EXPECT_EQ(Proto.ReadErrorText(), c.result) << c.what;
        EXPECT_EQ(Proto.ErrorText.Get(), c.text) << c.what;
        // Purging after each case keeps the trailing bytes of one reply out of the next case's
        // read.
        Proto.Comm.Purge();
    }
    // Every D request is the same fixed frame, whatever the case.
    for (const TWireFrame& frame : Board.Frames())
        EXPECT_EQ(frame.Bytes, "D0044\r");
}

TEST_F(Exchange, ReadParametersStoresFifteenFieldsWhileBusy)
{
    Board.SetReply('R', Framed("R100,3000,10,90,2,1,0,2500,500,1000,-500,-99999,7,60000,1,"));
    EXPECT_TRUE(Proto.ReadParameters());
    EXPECT_EQ(OnlyFrame(), "R0052\r");
    const int32_t want[] = {100, 3000, 10, 90, 2, 1, 0, 2500, 500, 1000, -500, -99999, 7, 60000, 1};
    for (int i = 0; i < TParameterSet::Count; ++i)
        EXPECT_EQ(Proto.ParameterSet[i], want[i]) << ParameterAtWire(i).Key;
    // A parameter read waits 100 ms and then 50 ms, both with Busy set, and clears Busy on return.
    EXPECT_EQ(Clock.Waits(), (std::vector<int> {100, 50}));
    EXPECT_EQ(BusyAtWaits, (std::vector<bool> {true, true}));
    EXPECT_FALSE(Proto.Busy);

    // Fourteen fields: the first fourteen are stored, MiddleBehaviour keeps its value.
    Board.SetReply('R', Framed("R1,2,3,4,5,6,7,8,9,10,11,12,13,14,"));
    EXPECT_FALSE(Proto.ReadParameters());
    EXPECT_EQ(Proto.ParameterSet.MotorTimeout, 14);
    EXPECT_EQ(Proto.ParameterSet.MiddleBehaviour, 1);

    // A valid reply longer than the 100 bytes of the read is cut and fails whole.
    std::string longBody = "R";
    // Fifteen fields of eight bytes each make a 121-byte body, past the 100 bytes the read takes.
    for (int i = 0; i < 15; ++i)
        longBody += "1000000,";
    const TParameterSet before = Proto.ParameterSet;
    Board.SetReply('R', Framed(longBody));
    EXPECT_FALSE(Proto.ReadParameters());
    // Unlike the fourteen-field reply, a cut reply stores none of its fields, and Busy is cleared
    // on this failure too.
    EXPECT_EQ(Proto.ParameterSet, before);
    EXPECT_FALSE(Proto.Busy);
}

TEST_F(Exchange, WriteParametersSendsTheSetAndJudgesTheResultCharacter)
{
    for (int i = 0; i < TParameterSet::Count; ++i)
        Proto.ParameterSet[i] = i % 3 == 0 ? -i * 1000 : i;
    const std::string body = "S0,1,2,-3000,4,5,-6000,7,8,-9000,10,11,-12000,13,14,";
    struct Case {
        const char* what;
        std::string reply;
        bool result;
    } cases[] = {
        {"one", Framed("S1"), true},
        {"zero", Framed("S0"), false},
        {"other", Framed("Sx"), false},
        {"long, within 200 bytes", Framed("S1" + std::string(150, 'a')), true},
        {"too long for 200 bytes", Framed("S1" + std::string(200, 'a')), false},
        {"bad checksum", "S10000\r", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        // The recorders are cleared so each case sees only its own request and waits, and the
        // request is the same whatever the reply.
        Board.ClearFrames();
        Clock.ClearWaits();
        BusyAtWaits.clear();
        Board.SetReply('S', c.reply);
        // Success needs '1' right after S and a reply that fits the 200-byte read. "S1" plus 150
        // letters frames to 157 bytes, but plus 200 letters it frames to 207.
        EXPECT_EQ(Proto.WriteParameters(), c.result) << c.what;
        EXPECT_EQ(OnlyFrame(), Framed(body)) << c.what;
        EXPECT_EQ(Clock.Waits(), (std::vector<int> {200, 300})) << c.what;
        EXPECT_EQ(BusyAtWaits, (std::vector<bool> {true, true})) << c.what;
        EXPECT_FALSE(Proto.Busy) << c.what;
        // The purge drops whatever the read left of the overlong reply.
        Proto.Comm.Purge();
    }
}

TEST_F(Exchange, EnterPasswordResultIsTheUnlockedFlagOfTheFollowingPoll)
{
    struct Case {
        const char* what;
        std::string password, statusReply;
        bool result;
    } cases[] = {
        {"accepted", "ab,C1!", Framed("O0,0,0,0,0,0,5,0,"), true},
        {"refused", "wrong", Framed("O0,0,0,0,0,0,0,0,"), false},
        {"poll fails", "ab,C1!", "", false},
        {"empty password", "", Framed("O0,0,0,0,0,0,1,0,"), true},
    };
    for (const Case& c : cases) {
        Board.ClearFrames();
        Clock.ClearWaits();
        BusyAtWaits.clear();
        // Unlocked and CommandBits are set before each case, so the result must come from the poll
        // after the E frame: "5" counts as unlocked and "0" does not. The 0x20 bit rides on that
        // poll and is taken, leaving 0x01.
        Proto.Unlocked = true;
        Proto.CommandBits = 0x21;
        Board.SetReply('O', c.statusReply);
        EXPECT_EQ(Proto.EnterPassword(c.password), c.result) << c.what;
        const auto frames = Board.Frames();
        ASSERT_EQ(frames.size(), 2u) << c.what;
        EXPECT_EQ(frames[0].Bytes, Framed("E" + c.password)) << c.what;
        EXPECT_EQ(frames[1].Bytes, Framed("O21 ")) << c.what;
        EXPECT_EQ(Proto.CommandBits, 0x01u) << c.what;
        // Here the poll's 50 ms wait also has Busy set, unlike a plain PollStatus, because Busy
        // holds through the whole password exchange.
        EXPECT_EQ(Clock.Waits(), (std::vector<int> {200, 150, 50})) << c.what;
        EXPECT_EQ(BusyAtWaits, (std::vector<bool> {true, true, true})) << c.what;
        EXPECT_FALSE(Proto.Busy) << c.what;
    }
}

TEST_F(Exchange, SetPasswordAndResetEncoder)
{
    Board.SetReply('P', Framed("P1"));
    // The password goes out as written, and only a '1' after P is success.
    EXPECT_TRUE(Proto.SetPassword("New.pw"));
    EXPECT_EQ(OnlyFrame(), Framed("PNew.pw"));
    EXPECT_EQ(Clock.Waits(), (std::vector<int> {200, 300}));
    Board.SetReply('P', Framed("P0"));
    EXPECT_FALSE(Proto.SetPassword("x"));
    Board.SetReply('P', "");
    EXPECT_FALSE(Proto.SetPassword("x"));
    // Three calls of two waits each, all with Busy set.
    EXPECT_EQ(BusyAtWaits, std::vector<bool>(6, true));
    EXPECT_FALSE(Proto.Busy);

    Board.ClearFrames();
    Clock.ClearWaits();
    BusyAtWaits.clear();
    Board.SetReply('Z', "");
    // The encoder reset succeeds even with no reply at all, and it waits 200 ms twice.
    EXPECT_TRUE(Proto.ResetEncoder());
    EXPECT_EQ(OnlyFrame(), "Z005A\r");
    EXPECT_EQ(Clock.Waits(), (std::vector<int> {200, 200}));
    EXPECT_EQ(BusyAtWaits, (std::vector<bool> {true, true}));
    EXPECT_FALSE(Proto.Busy);
}

TEST_F(Exchange, PasswordsWithControlCharactersNeverReachTheWire)
{
    // The carriage return would end the E frame and make the rest a frame of its own.
    const std::string injected = "x\r" + Framed("S0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,");
    EXPECT_FALSE(Proto.EnterPassword(injected));
    EXPECT_FALSE(Proto.SetPassword(injected));
    // An embedded NUL is refused as well; the four-byte constructor keeps it inside the string.
    EXPECT_FALSE(Proto.SetPassword(std::string("ab\0c", 4)));
    EXPECT_FALSE(Proto.Busy);
    // The short sleep gives any stray write time to reach the board before the frames are counted.
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(Board.FrameCount(), 0u);
}

}  // namespace
