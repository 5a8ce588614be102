#include "serial/Commio.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The tty's exclusive-use flag as seen through any descriptor of it.
int ExclusiveFlag(int fd)
{
    int flag = -1;
    ioctl(fd, TIOCGEXCL, &flag);
    return flag;
}

class SerialPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrivatePortDirectory();
        SetOpenErrorHandler([this](const std::string& name, int error) { Reports.emplace_back(name, error); });
    }
    void TearDown() override { SetOpenErrorHandler(nullptr); }

    std::vector<std::pair<std::string, int>> Reports;
};

using Report = std::pair<std::string, int>;

TEST_F(SerialPort, OpenFollowsTheNameRulesAndReportsWhyItFailed)
{
    TPtyPair lower, com3, comx;
    lower.Publish("com3");
    com3.Publish("COM3");
    comx.Publish("COMX");
    TComm comm;

    // The lower-case name is refused before any device is tried, although one exists.
    EXPECT_FALSE(comm.Open("com3", true));
    EXPECT_FALSE(comm.Open("COM99", true));
    EXPECT_FALSE(comm.Open("Com3", false));
    EXPECT_EQ(Reports, (std::vector<Report>{{"com3", 0}, {"COM99", ENOENT}}));

    // The published pseudo-terminal is what COM3 opens.
    ASSERT_TRUE(comm.Open("COM3", true));
    ASSERT_TRUE(comm.Write("ping"));
    EXPECT_EQ(com3.ReadMaster(4, 2s), "ping");
    ASSERT_TRUE(comm.Open("COMX", true));
    ASSERT_TRUE(comm.Write("x"));
    EXPECT_EQ(comx.ReadMaster(1, 2s), "x");
    EXPECT_EQ(Reports.size(), 2u);

    // Without a handler a failure stays silent.
    SetOpenErrorHandler(nullptr);
    EXPECT_FALSE(comm.Open("com3", true));
    EXPECT_FALSE(comm.IsOpen());
}

// Files that the kernel reports as opened (or closed) since watching began.
class TOpenWatch {
public:
    explicit TOpenWatch(const std::string& path) : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(Fd, path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MODIFY);
    }
    ~TOpenWatch() { close(Fd); }
    int Events() const
    {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = read(Fd, buffer, sizeof buffer);
        return n > 0 ? static_cast<int>(n / sizeof(inotify_event)) : 0;
    }

private:
    int Fd;
};

// A name that leads to a file, a folder or a pipe must not get as far as an open for
// writing, let alone a lock; nor a device that sysfs files as no terminal (where sysfs is
// mounted: elsewhere a device is opened to be asked, and let go unlocked).
TEST_F(SerialPort, OnlyATerminalIsOpenedAndOthersAreRefusedWithTheirReason)
{
    const std::string dir = UsePrivatePortDirectory();
    const std::string file = dir + "/passwd", folder = dir + "/folder", fifo = dir + "/fifo";
    std::ofstream(file) << "root:x:0:0::/root:/bin/sh\n";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string Target;
        int Error;
        bool Watch;
    } cases[] = {
        {file, OpenErrorNotCharacterDevice, true},
        {folder, OpenErrorNotCharacterDevice, true},
        {fifo, OpenErrorNotCharacterDevice, true},
        {"/dev/null", ENOTTY, false},
        // Nothing else on the machine is likely to open this one while the test watches.
        {"/dev/full", ENOTTY, access("/sys/dev/char/1:7", F_OK) == 0},
    };
    const std::string link = dir + "/COMT";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        unlink(link.c_str());
        ASSERT_EQ(symlink(c.Target.c_str(), link.c_str()), 0);
        TOpenWatch watch(c.Target);
        Reports.clear();
        TComm comm;
        EXPECT_FALSE(comm.Open("COMT", true));
        EXPECT_FALSE(comm.IsOpen());
        EXPECT_EQ(Reports, (std::vector<Report>{{"COMT", c.Error}}));
        // The same holds for the device path itself.
        EXPECT_FALSE(comm.Open(c.Target, true));
        EXPECT_EQ(Reports.back(), Report(c.Target, c.Error));
        if (c.Watch) {
            EXPECT_EQ(watch.Events(), 0);
        }
    }
    const std::string content = (std::stringstream() << std::ifstream(file).rdbuf()).str();
    EXPECT_EQ(content, "root:x:0:0::/root:/bin/sh\n");
    unlink(link.c_str());
    unlink(fifo.c_str());
    rmdir(folder.c_str());
    unlink(file.c_str());
}

TEST_F(SerialPort, ADevicePathOpensThatDeviceByTheRulesOfAPort)
{
    TPtyPair pty;
    TComm comm;
    ASSERT_TRUE(comm.Open(pty.TerminalPath(), true));
    ASSERT_TRUE(comm.Write("ping"));
    EXPECT_EQ(pty.ReadMaster(4, 2s), "ping");
    EXPECT_EQ(ExclusiveFlag(pty.Terminal()), 1);

    TComm other;
    EXPECT_FALSE(other.Open(pty.TerminalPath(), true));
    EXPECT_FALSE(other.Open("/dev/ttyVoreldrvMissing", true));
    // Only an absolute path names a device; anything else without the prefix is no name.
    EXPECT_FALSE(other.Open(pty.TerminalPath().substr(5), true));
    EXPECT_EQ(Reports, (std::vector<Report>{{pty.TerminalPath(), EBUSY},
                                            {"/dev/ttyVoreldrvMissing", ENOENT},
                                            {pty.TerminalPath().substr(5), 0}}));
    comm.Close();
    EXPECT_EQ(ExclusiveFlag(pty.Terminal()), 0);
}

TEST_F(SerialPort, OpenSetsARaw115200LineWhateverThePortHeldBefore)
{
    TPtyPair pty;
    pty.Publish("COM3");
    // Start from a cooked, flow-controlled, slower line so that every setting must change.
    termios cooked {};
    ASSERT_EQ(tcgetattr(pty.Terminal(), &cooked), 0);
    cooked.c_cflag = (cooked.c_cflag & ~CSIZE) | CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
    cooked.c_iflag |= IXON | IXOFF | IXANY | ICRNL | INPCK | ISTRIP;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_cc[VMIN] = 1;
    cooked.c_cc[VTIME] = 5;
    cfsetispeed(&cooked, B9600);
    cfsetospeed(&cooked, B9600);
    ASSERT_EQ(tcsetattr(pty.Terminal(), TCSANOW, &cooked), 0);

    TComm comm;
    ASSERT_TRUE(comm.Open("COM3", false));
    // A pseudo-terminal has no modem lines; that must not count as a failed setup.
    EXPECT_TRUE(comm.SetupState());
    EXPECT_TRUE(comm.SetupTimeouts());

    termios t {};
    ASSERT_EQ(tcgetattr(pty.Terminal(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_EQ(cfgetispeed(&t), B115200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INPCK | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(SerialPort, ParityAndStopBitsFollowTheFieldsAndAreReadBack)
{
    TPtyPair pty;
    pty.Publish("COM3");
    // A pseudo-terminal keeps PARODD and CSTOPB but always clears PARENB, so a parity
    // request is a setting that did not take, and the read-back must say so.
    struct Case {
        char parity;
        int32_t stopBits;
        tcflag_t heldBits;
        bool setupTakes;
    } cases[] = {
        {'E', 2, CSTOPB, false},
        {'O', 1, PARODD, false},
        {'N', 1, 0, true},
        {'M', 3, 0, true},
    };
    for (const Case& c : cases) {
        TComm comm;
        comm.Parity = c.parity;
        comm.StopBits = c.stopBits;
        ASSERT_TRUE(comm.Open("COM3", false));
        EXPECT_EQ(comm.SetupState(), c.setupTakes) << c.parity << c.stopBits;
        termios t {};
        ASSERT_EQ(tcgetattr(pty.Terminal(), &t), 0);
        EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), c.heldBits) << c.parity << c.stopBits;
    }
}

TEST_F(SerialPort, ReadTakesWhatHasArrivedUpToTheCount)
{
    TPtyPair pty;
    pty.Publish("COM3");
    TComm comm;
    ASSERT_TRUE(comm.Open("COM3", false));
    std::string out = "stale";

    // Nothing waiting: a success with nothing, after a short wait only.
    const auto start = Clock::now();
    EXPECT_TRUE(comm.Read(out, 100));
    EXPECT_TRUE(out.empty());
    EXPECT_LT(Clock::now() - start, 500ms);

    std::string waiting;
    for (int i = 0; i < 150; ++i)
        waiting += static_cast<char>('0' + i % 10);
    ASSERT_TRUE(pty.WriteMaster(waiting));
    ASSERT_TRUE(pty.WaitTerminalInput(150, 2s));
    ASSERT_TRUE(comm.Read(out, 100));
    EXPECT_EQ(out, waiting.substr(0, 100));
    ASSERT_TRUE(comm.Read(out, 100));
    EXPECT_EQ(out, waiting.substr(100));

    // Larger requests are limited to the 2048-byte receive buffer.
    ASSERT_TRUE(pty.WriteMaster(std::string(3000, 'z')));
    ASSERT_TRUE(pty.WaitTerminalInput(3000, 2s));
    ASSERT_TRUE(comm.Read(out, 5000));
    EXPECT_EQ(out.size(), 2048u);
    ASSERT_TRUE(comm.Read(out, 5000));
    EXPECT_EQ(out.size(), 952u);
}

TEST_F(SerialPort, PurgeDiscardsWhatWasWaiting)
{
    TPtyPair pty;
    pty.Publish("COM3");
    TComm comm;
    ASSERT_TRUE(comm.Open("COM3", false));
    ASSERT_TRUE(pty.WriteMaster(std::string(150, 'a')));
    ASSERT_TRUE(pty.WaitTerminalInput(150, 2s));
    std::string out;
    ASSERT_TRUE(comm.Read(out, 100));
    EXPECT_TRUE(comm.Purge());
    ASSERT_TRUE(comm.Read(out, 100));
    EXPECT_TRUE(out.empty());
}

TEST_F(SerialPort, ClosedPortRefusesEveryOperation)
{
    TPtyPair pty;
    pty.Publish("COM3");
    TComm comm;
    // Once never opened, once opened and closed again.
    for (int round = 0; round < 2; ++round) {
        std::string out = "stale";
        EXPECT_FALSE(comm.Read(out, 100));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(comm.Write("C0043\r"));
        EXPECT_FALSE(comm.Purge());
        EXPECT_FALSE(comm.SetupState());
        EXPECT_FALSE(comm.SetupTimeouts());
        EXPECT_FALSE(comm.Close());
        EXPECT_FALSE(comm.IsOpen());
        ASSERT_TRUE(comm.Open("COM3", false));
        EXPECT_TRUE(comm.Close());
    }
    EXPECT_EQ(pty.DrainMaster(), "");
}

TEST_F(SerialPort, APortIsHeldExclusivelyUntilClosedOrDestroyed)
{
    TPtyPair pty3, pty4;
    pty3.Publish("COM3");
    pty4.Publish("COM4");
    TComm other;
    {
        TComm holder;
        ASSERT_TRUE(holder.Open("COM3", false));
        EXPECT_EQ(ExclusiveFlag(pty3.Terminal()), 1);
        EXPECT_EQ(ProbePort(3), "");

        // A refused open also leaves the port that was open before closed.
        ASSERT_TRUE(other.Open("COM4", false));
        EXPECT_FALSE(other.Open("COM3", true));
        EXPECT_FALSE(other.IsOpen());
        EXPECT_EQ(Reports, (std::vector<Report>{{"COM3", EBUSY}}));
        TComm third;
        EXPECT_TRUE(third.Open("COM4", false));
    }
    // Destroying the holder gave the port back, and its exclusive flag with it: the
    // flag would otherwise outlive it on a terminal that someone else keeps open.
    EXPECT_EQ(ExclusiveFlag(pty3.Terminal()), 0);
    EXPECT_EQ(ProbePort(3), "COM3");
    EXPECT_EQ(ExclusiveFlag(pty3.Terminal()), 0);
    EXPECT_TRUE(other.Open("COM3", false));
}

TEST_F(SerialPort, AnotherProgramsExclusiveFlagCountsAsHeldEvenForRoot)
{
    TPtyPair pty;
    pty.Publish("COM3");
    ASSERT_EQ(ioctl(pty.Terminal(), TIOCEXCL), 0);
    TComm comm;
    EXPECT_FALSE(comm.Open("COM3", true));
    EXPECT_EQ(ProbePort(3), "");
    EXPECT_EQ(Reports, (std::vector<Report>{{"COM3", EBUSY}}));
    // The failed attempts left the other program's flag alone.
    EXPECT_EQ(ExclusiveFlag(pty.Terminal()), 1);
    ASSERT_EQ(ioctl(pty.Terminal(), TIOCNXCL), 0);
    EXPECT_TRUE(comm.Open("COM3", false));
}

TEST_F(SerialPort, AVanishedDeviceFailsAtOnce)
{
    TPtyPair pty;
    pty.Publish("COM3");
    TComm comm;
    ASSERT_TRUE(comm.Open("COM3", false));
    pty.CloseMaster();

    const auto start = Clock::now();
    bool readFailed = false;
    std::string out;
    for (int call = 0; call < 3 && !readFailed; ++call)
        readFailed = !comm.Read(out, 100);
    EXPECT_TRUE(readFailed);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(comm.Write("O0 00AF\r"));
    EXPECT_FALSE(comm.Purge());
    // Each call returns at once; hundreds of them stay far from a second.
    for (int call = 0; call < 200; ++call) {
        EXPECT_FALSE(comm.Read(out, 100));
        comm.Write("O0 00AF\r");
    }
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(comm.Close());
}

TEST_F(SerialPort, WriteToAPeerThatNeverReadsGivesUpInsteadOfHanging)
{
    TPtyPair pty;
    pty.Publish("COM3");
    TComm comm;
    ASSERT_TRUE(comm.Open("COM3", false));
    const auto start = Clock::now();
    EXPECT_FALSE(comm.Write(std::string(1 << 20, 'w')));
    EXPECT_LT(Clock::now() - start, 20s);
}

}  // namespace
