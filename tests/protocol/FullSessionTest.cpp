// One whole session against the virtual board, run in process: connect, poll while the
// motor moves, unlock with the password, write and read back a parameter, disconnect,
// then the frames the board received, in order. VORELDRV_SESSION_SECONDS sets how long
// it polls (3 s by default; 60 for the full minute).

#include "protocol/Protocol.h"
#include "sim/SimServer.h"
#include "tests/support/PatientSleep.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <poll.h>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int SessionSeconds()
{
    const char* text = std::getenv("VORELDRV_SESSION_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 3;
}

TEST(FullSession, ConnectPollUnlockWriteReadDisconnect)
{
    UsePrivatePortDirectory();
    TSimOptions options;
    options.TimeScale = 5;  // the motor crosses its range within a second or two
    TSimServer sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start("COM1", &error)) << error;
    // The board runs in this process: the patient sleep keeps a late reply from deciding
    // the outcome on a loaded machine.
    TPatientSleep patience;
    TDRV_Protocol proto(patience.Function());
    patience.Watch(&proto, [&sim] { sim.WaitServed(std::chrono::seconds(2)); });

    ASSERT_TRUE(proto.Connect("COM1"));
    EXPECT_EQ(proto.ProductName.Get(), options.ProductName);
    EXPECT_EQ(proto.FirmwareVersion.Get(), options.FirmwareVersion);
    EXPECT_EQ(proto.ParameterSet, options.Parameters);
    EXPECT_FALSE(proto.Unlocked);

    // Polling while the motor is sent back and forth: the record follows the board.
    const int seconds = SessionSeconds();
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::set<int32_t> positions;
    int32_t lastPowerOnTime = 0;
    bool forward = true;
    auto nextMove = Clock::now();
    while (Clock::now() < end) {
        if (Clock::now() >= nextMove) {
            proto.CommandBits |= forward ? TDRV_Protocol::MoveFwdBit : TDRV_Protocol::MoveRevBit;
            forward = !forward;
            nextMove = Clock::now() + milliseconds(1500);
        }
        positions.insert(proto.Position);
        lastPowerOnTime = proto.PowerOnTime;
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_GE(positions.size(), 3u);
    EXPECT_GT(lastPowerOnTime, 0);
    EXPECT_FALSE(proto.LinkLost);
    EXPECT_GT(proto.SupplyVoltage, 0);

    // Unlocking: a wrong password is refused, the right one accepted.
    EXPECT_FALSE(proto.EnterPassword("wrong"));
    EXPECT_TRUE(proto.EnterPassword(options.Password));
    EXPECT_TRUE(proto.Unlocked);

    // A parameter written, then read back from the board.
    TParameterSet edited = proto.ParameterSet;
    edited.RampUp = 321;
    edited.PosMID = -250;
    proto.ParameterSet = edited;
    EXPECT_TRUE(proto.WriteParameters());
    proto.ParameterSet = TParameterSet {};
    EXPECT_TRUE(proto.ReadParameters());
    EXPECT_EQ(proto.ParameterSet, edited);
    EXPECT_EQ(sim.Parameters(), edited);

    EXPECT_TRUE(proto.Disconnect());
    EXPECT_EQ(proto.ProductName.Get(), "");

    std::vector<std::string> received;
    for (const TSimFrame& frame : sim.Frames())
        if (frame.Received)
            received.push_back(frame.Bytes);
    ASSERT_GE(received.size(), 6u);
    std::string letters;
    for (const std::string& frame : received)
        letters += frame[0];
    EXPECT_EQ(letters.substr(0, 6), "\rVMFRO") << letters;
    EXPECT_EQ(received[1], "VT 99\r");
    EXPECT_EQ(received.back(), "Q99990135\r");
    // Besides the polls, the board saw the two unlock attempts, the write, the read and the
    // closing frame, in that order, each password followed at once by its status poll.
    std::string exchanges;
    for (size_t i = 6; i < letters.size(); ++i) {
        if (letters[i] == 'E') {
            EXPECT_EQ(letters[i + 1], 'O') << letters;
        }
        if (letters[i] != 'O' && letters[i] != 'C' && letters[i] != 'D')
            exchanges += letters[i];
    }
    EXPECT_EQ(exchanges, "EESRQ");
    const auto polls = std::count(letters.begin(), letters.end(), 'O');
    EXPECT_GE(polls, seconds * 4);
    EXPECT_GE(std::count(letters.begin(), letters.end(), 'C'), seconds);
}

}  // namespace
