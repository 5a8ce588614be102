#include "serial/Commio.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class SerialPort : public ::testing::Test {
protected:
    void SetUp() override { UsePrivatePortDirectory(); }
};

TEST_F(SerialPort, BytesTravelBothWaysUnchanged)
{
    TPtyPair pty;
    pty.Publish("COM3");
    TComm comm;
    ASSERT_TRUE(comm.Open("COM3", false));

    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    ASSERT_TRUE(comm.Write(all));
    EXPECT_EQ(pty.ReadMaster(all.size(), 2s), all);

    // Two reads of 128 cover every value; the line must not translate or drop any.
    ASSERT_TRUE(pty.WriteMaster(all));
    ASSERT_TRUE(pty.WaitTerminalInput(all.size(), 2s));
    std::string first, second;
    ASSERT_TRUE(comm.Read(first, 128));
    ASSERT_TRUE(comm.Read(second, 128));
    EXPECT_EQ(first + second, all);
}

}  // namespace
