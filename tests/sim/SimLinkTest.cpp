/*
 * Tests how TSimServer publishes its port: a symlink named after a COM name in the port directory
 * that points at the device. Taken or malformed names are refused, and only dangling links are
 * replaced. A missing port directory is reported. The console's own TComm and ProbePort can
 * reconnect repeatedly without leaving exclusive mode set. Unplug and replug take the line away
 * and bring it back.
 */
#include "SimLine.h"

#include "protocol/Codec.h"
#include "serial/Commio.h"
#include "sim/SimServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(SimLink, PublishesTheNameAndRemovesItOnStop)
{
    TScopedPortDir dir;
    TSimServer one, two;
    std::string error;
    ASSERT_TRUE(one.Start("COM1", &error)) << error;
    ASSERT_TRUE(two.Start("COM2", &error)) << error;
    // The link in the port directory points at this server's device.
    EXPECT_EQ(fs::read_symlink(dir.Path() + "/COM1"), one.DevicePath());
    EXPECT_NE(one.DevicePath(), two.DevicePath());

    TSimServer clash;
    // A second server cannot take a name already in use, and says so.
    EXPECT_FALSE(clash.Start("COM1", &error));
    EXPECT_NE(error.find("already taken"), std::string::npos) << error;
    // Each of these names is refused.
    for (const char* bad : {"COM", "COM0", "COM1/../x", "com1", "COM1234", "LPT1"})
        EXPECT_FALSE(clash.Start(bad, &error)) << bad;

    one.Stop();
    // symlink_status does not follow the link, so even a dangling link left behind would count;
    // the link must be gone while COM2 stays.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() + "/COM1")));
    EXPECT_TRUE(fs::exists(dir.Path() + "/COM2"));
}

TEST(SimLink, ReplacesALinkLeftByADeadBoardButNothingElse)
{
    TScopedPortDir dir;
    // A link to a terminal that does not exist, as a dead board would leave, is replaced; a
    // regular file of the same kind of name is not.
    fs::create_symlink("/dev/pts/no-such-terminal", dir.Path() + "/COM4");
    std::ofstream(dir.Path() + "/COM5") << "a file\n";
    TSimServer stale, file;
    std::string error;
    EXPECT_TRUE(stale.Start("COM4", &error)) << error;
    EXPECT_FALSE(file.Start("COM5", &error));
}

TEST(SimLink, PortDirectoryThatCannotBeMadeIsReported)
{
    TScopedPortDir dir;
    std::ofstream(dir.Path() + "/file") << "x";
    // A path below a regular file cannot be created as a directory.
    setenv("VORELDRV_PORT_DIR", (dir.Path() + "/file/sub").c_str(), 1);
    TSimServer server;
    std::string error;
    EXPECT_FALSE(server.Start("COM1", &error));
    EXPECT_NE(error.find("port directory"), std::string::npos) << error;
}

TEST(SimLink, ServesEveryReconnectAndStaysOpenableExclusively)
{
    TScopedPortDir dir;
    TSimServer server;
    ASSERT_TRUE(server.Start("COM1"));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // The probe finds COM1 free and returns its name.
        EXPECT_EQ(ProbePort(1), "COM1");
        // The board lifts the probe's exclusive mode when it sees the close, a moment later.
        std::this_thread::sleep_for(20ms);
        TComm comm;
        ASSERT_TRUE(comm.Open("COM1", false));
        ASSERT_TRUE(comm.Write(BuildFrame("C")));
        std::this_thread::sleep_for(50ms);
        std::string reply;
        ASSERT_TRUE(comm.Read(reply, 100));
        EXPECT_TRUE(IsValidFrame(reply)) << reply;
        // While comm holds the port, the probe finds nothing.
        EXPECT_EQ(ProbePort(1), "");  // held by comm
        comm.Close();
        // The exclusive mode the console set must not outlive its handle.
        std::this_thread::sleep_for(20ms);
        TLine line(server.LinkPath());
        int exclusive = -1;
        // TIOCGEXCL reads the exclusive flag; 0 means the console's exclusive mode ended with its
        // handle.
        ASSERT_EQ(ioctl(line.Handle(), TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0);
    }
}

TEST(SimLink, UnplugTakesTheLineAwayAndReplugBringsItBack)
{
    TScopedPortDir dir;
    TSimServer server;
    ASSERT_TRUE(server.Start("COM1"));
    TLine line(server.LinkPath());
    ASSERT_TRUE(IsValidFrame(line.Ask("C")));

    ASSERT_TRUE(server.Unplug());
    EXPECT_FALSE(server.Plugged());
    // Unplugging also removes the published link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(server.LinkPath())));
    EXPECT_FALSE(line.Send("C"));  // the terminal is gone: writes fail

    ASSERT_TRUE(server.Replug());
    TLine again(server.LinkPath());
    ASSERT_TRUE(again.IsOpen());
    EXPECT_TRUE(IsValidFrame(again.Ask("C")));
}

}  // namespace
