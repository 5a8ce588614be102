#include "protocol/Protocol.h"
#include "serial/Commio.h"
#include "serial/OpenFailure.h"
#include "serial/PortNames.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Paths = std::vector<std::string>;

TEST(PortNames, NamesMapToDevicesByOneRule)
{
    struct Case {
        std::string name;
        int number;
        Paths candidates;
    } cases[] = {
        {"COM3", 3, {"/p/COM3", "/dev/COM3", "/dev/ttyS2"}},
        {"COM1", 1, {"/p/COM1", "/dev/COM1", "/dev/ttyS0"}},
        {"COM4", 4, {"/p/COM4", "/dev/COM4", "/dev/ttyS3"}},
        {"COM5", 5, {"/p/COM5", "/dev/COM5", "/dev/ttyUSB0"}},
        {"COM10", 10, {"/p/COM10", "/dev/COM10", "/dev/ttyUSB5"}},
        {"COM12", 12, {"/p/COM12", "/dev/COM12", "/dev/ttyUSB7"}},
        {"COM13", 13, {"/p/COM13", "/dev/COM13", "/dev/ttyACM0"}},
        {"COM16", 16, {"/p/COM16", "/dev/COM16", "/dev/ttyACM3"}},
        // No number, or one outside 1 to 16: only the port directory and /dev.
        {"COMX", -1, {"/p/COMX", "/dev/COMX"}},
        {"COM", -1, {"/p/COM", "/dev/COM"}},
        {"COM17", 17, {"/p/COM17", "/dev/COM17"}},
        {"COM99", 99, {"/p/COM99", "/dev/COM99"}},
        {"COM0", 0, {"/p/COM0", "/dev/COM0"}},
        {"COM1000", 100, {"/p/COM1000", "/dev/COM1000"}},
        {"COM3a", -1, {"/p/COM3a", "/dev/COM3a"}},
        {"COM03", 3, {"/p/COM03", "/dev/COM03"}},
        // The prefix is compared exactly, before anything else.
        {"com3", -1, {}},
        {"Com3", -1, {}},
        {"", -1, {}},
        {"XCOM3", -1, {}},
        // A name is one path component, never a way out of the directory.
        {"COM/../x", -1, {}},
        {"COM3/../../etc/passwd", -1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComNumber(c.name), c.number) << c.name;
        EXPECT_EQ(DeviceCandidates(c.name, "/p"), c.candidates) << c.name;
    }
}

TEST(PortNames, PortDirectoryComesFromTheEnvironment)
{
    struct Case {
        const char* portDir;
        const char* runtimeDir;
        std::string expected;
    } cases[] = {
        {"/srv/ports", "/run/user/1000", "/srv/ports"},
        {nullptr, "/run/user/1000", "/run/user/1000/voreldrv"},
        {"", "/run/user/1000", "/run/user/1000/voreldrv"},
        {nullptr, nullptr, "/tmp/voreldrv-1000"},
        {nullptr, "", "/tmp/voreldrv-1000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortDirectoryFrom(c.portDir, c.runtimeDir, 1000), c.expected)
            << (c.portDir ? c.portDir : "unset") << ' ' << (c.runtimeDir ? c.runtimeDir : "unset");
}

TEST(PortNames, APortDirectoryOrLinkOfAnotherUserIsNotUsed)
{
    if (getuid() != 0)
        GTEST_SKIP() << "handing a directory to another user needs root";
    const std::string own = UsePrivatePortDirectory();
    std::string foreign = own + "-foreign-XXXXXX";
    ASSERT_TRUE(mkdtemp(foreign.data()));
    TPtyPair pty;
    ASSERT_EQ(symlink(pty.TerminalPath().c_str(), (foreign + "/COMQ").c_str()), 0);
    ASSERT_EQ(lchown((foreign + "/COMQ").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);

    setenv("VORELDRV_PORT_DIR", foreign.c_str(), 1);
    EXPECT_EQ(ResolveDevice("COMQ"), "");
    EXPECT_EQ(ResolvePort("COMQ").Error, OpenErrorUntrustedDirectory);
    EXPECT_EQ(PortDirectoryRefusal(foreign), "it belongs to another user");
    EXPECT_FALSE(UsablePortDirectory());
    EXPECT_FALSE(EnsurePortDirectory());
    TComm comm;
    EXPECT_FALSE(comm.Open("COMQ", false));
    // Once the directory belongs to us, the link in it that another user owns is still
    // refused; it is used once it belongs to root (here: this user) as well.
    ASSERT_EQ(chown(foreign.c_str(), 0, 0), 0);
    const TPortTarget target = ResolvePort("COMQ");
    EXPECT_EQ(target.Error, OpenErrorUntrustedLink);
    EXPECT_EQ(target.Device, foreign + "/COMQ");
    EXPECT_FALSE(comm.Open("COMQ", false));
    ASSERT_EQ(lchown((foreign + "/COMQ").c_str(), 0, 0), 0);
    EXPECT_EQ(ResolveDevice("COMQ"), foreign + "/COMQ");
    EXPECT_TRUE(comm.Open("COMQ", false));
    comm.Close();

    setenv("VORELDRV_PORT_DIR", own.c_str(), 1);
    unlink((foreign + "/COMQ").c_str());
    rmdir(foreign.c_str());
}

// Points the port directory at dir for the length of a scope.
class TPortDirectoryScope {
public:
    explicit TPortDirectoryScope(const std::string& dir) { setenv("VORELDRV_PORT_DIR", dir.c_str(), 1); }
    ~TPortDirectoryScope() { setenv("VORELDRV_PORT_DIR", UsePrivatePortDirectory().c_str(), 1); }
};

// Another user who may write in the port directory could point a COM name at a terminal
// of their own and read what is sent there, the password included.
TEST(PortNames, APortDirectoryOthersMayChangeIsRefusedWithItsReason)
{
    std::string dir = UsePrivatePortDirectory() + "-shared-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir.data()));
    TPtyPair pty;
    ASSERT_EQ(symlink(pty.TerminalPath().c_str(), (dir + "/COM15").c_str()), 0);
    TPortDirectoryScope scope(dir);
    std::vector<int> reported;
    SetOpenErrorHandler([&](const std::string&, int error) { reported.push_back(error); });

    const struct {
        mode_t Mode;
        std::string Refusal;
    } cases[] = {
        {0700, ""},
        {0755, ""},
        {0770, "its group may write in it"},
        {0720, "its group may write in it"},
        {0777, "other users may write in it"},
        {01777, "other users may write in it"},
        {0702, "other users may write in it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        ASSERT_EQ(chmod(dir.c_str(), c.Mode), 0);
        reported.clear();
        EXPECT_EQ(PortDirectoryRefusal(dir), c.Refusal);
        EXPECT_EQ(UsablePortDirectory().has_value(), c.Refusal.empty());
        EXPECT_EQ(ProbePort(15), c.Refusal.empty() ? "COM15" : "");
        TComm comm;
        EXPECT_EQ(comm.Open("COM15", true), c.Refusal.empty());
        if (c.Refusal.empty())
            continue;
        // Refused, not passed over: COM15 does not quietly become /dev/ttyACM2 instead.
        EXPECT_EQ(reported, std::vector<int>{OpenErrorUntrustedDirectory});
        const TPortTarget target = ResolvePort("COM15");
        EXPECT_FALSE(target.Ok);
        EXPECT_EQ(target.Device, dir);
        EXPECT_FALSE(EnsurePortDirectory());
        // A name the directory does not hold is looked for elsewhere as before.
        EXPECT_EQ(ResolvePort("COMZ").Error, ENOENT);
    }
    SetOpenErrorHandler(nullptr);
    unlink((dir + "/COM15").c_str());
    rmdir(dir.c_str());
}

// A folder above the port directory that others may change lets them move the directory
// away and put one of their own in its place; the sticky bit of /tmp stops that.
TEST(PortNames, APortDirectoryUnderAFolderOthersMayChangeIsRefused)
{
    std::string base = UsePrivatePortDirectory() + "-above-XXXXXX";
    ASSERT_TRUE(mkdtemp(base.data()));
    const std::string above = base + "/above", dir = above + "/ports";
    ASSERT_EQ(mkdir(above.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    TPtyPair pty;
    ASSERT_EQ(symlink(pty.TerminalPath().c_str(), (dir + "/COM15").c_str()), 0);
    TPortDirectoryScope scope(dir);

    const std::string changeable = "other users may change a folder above it, " + above;
    const struct {
        mode_t Mode;
        std::string Refusal;
    } cases[] = {
        {0755, ""},
        {0775, changeable},
        {0757, changeable},
        {01777, ""},
        {01770, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        ASSERT_EQ(chmod(above.c_str(), c.Mode), 0);
        EXPECT_EQ(PortDirectoryRefusal(dir), c.Refusal);
        EXPECT_EQ(UsablePortDirectory().has_value(), c.Refusal.empty());
        EXPECT_EQ(ProbePort(15), c.Refusal.empty() ? "COM15" : "");
        TComm comm;
        EXPECT_EQ(comm.Open("COM15", false), c.Refusal.empty());
        EXPECT_EQ(ResolvePort("COM15").Error, c.Refusal.empty() ? 0 : OpenErrorUntrustedDirectory);
        if (!c.Refusal.empty()) {
            // chmod on the directory itself would not help, so the message does not advise it.
            const std::string text = OpenFailureText("COM15", OpenErrorUntrustedDirectory, dir);
            EXPECT_NE(text.find(changeable), std::string::npos) << text;
            EXPECT_NE(text.find("VORELDRV_PORT_DIR"), std::string::npos) << text;
            EXPECT_EQ(text.find("chmod"), std::string::npos) << text;
        }
    }
    ASSERT_EQ(chmod(above.c_str(), 0755), 0);

    if (getuid() == 0) {
        // A folder or a link on the way that belongs to another user is theirs to swap.
        ASSERT_EQ(chown(above.c_str(), 65534, 65534), 0);
        EXPECT_EQ(PortDirectoryRefusal(dir), "a folder above it, " + above + ", belongs to another user");
        ASSERT_EQ(chown(above.c_str(), 0, 0), 0);
        const std::string link = base + "/via";
        ASSERT_EQ(symlink(above.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
        EXPECT_EQ(PortDirectoryRefusal(link + "/ports"), "a folder above it, " + link + ", is a link of another user");
        ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);
        EXPECT_EQ(PortDirectoryRefusal(link + "/ports"), "");
        unlink(link.c_str());
    }
    // A relative name is judged by the folders it lies in.
    ASSERT_EQ(chmod(above.c_str(), 0777), 0);
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(above);
    EXPECT_EQ(PortDirectoryRefusal("ports"), "other users may change a folder above it, " + above);
    EXPECT_EQ(PortDirectoryRefusal("./ports/"), "other users may change a folder above it, " + above);
    std::filesystem::current_path(cwd);

    unlink((dir + "/COM15").c_str());
    rmdir(dir.c_str());
    rmdir(above.c_str());
    rmdir(base.c_str());
}

TEST(PortNames, EnsurePortDirectoryCreatesAPrivateDirectory)
{
    const std::string own = UsePrivatePortDirectory();
    const std::string fresh = own + "/nested";
    setenv("VORELDRV_PORT_DIR", fresh.c_str(), 1);
    const mode_t old = umask(0);
    const auto made = EnsurePortDirectory();
    umask(old);
    struct stat st {};
    const bool exists = lstat(fresh.c_str(), &st) == 0;
    setenv("VORELDRV_PORT_DIR", own.c_str(), 1);
    ASSERT_EQ(made, fresh);
    ASSERT_TRUE(exists);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    rmdir(fresh.c_str());
}

int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

TEST(PortList, ListsExactlyTheFreePortsInNumberOrder)
{
    const std::string dir = UsePrivatePortDirectory();
    // Every number gets an entry here, so the machine's own serial devices stay out of it.
    const std::string notATty = dir + "/not-a-tty";
    std::ofstream(notATty) << "plain file\n";
    for (int n = 1; n <= 16; ++n) {
        const std::string link = dir + "/COM" + std::to_string(n);
        unlink(link.c_str());
        ASSERT_EQ(symlink(notATty.c_str(), link.c_str()), 0);
    }
    TPtyPair com3, com12, com5, com17;
    com3.Publish("COM3");
    com12.Publish("COM12");
    com5.Publish("COM5");
    com17.Publish("COM17");
    TComm holder;
    ASSERT_TRUE(holder.Open("COM5", false));

    TDRV_Protocol protocol;
    std::vector<std::string> list = {"old", "entries"};
    const int before = OpenDescriptors();
    protocol.ListPorts(list);
    EXPECT_EQ(list, (std::vector<std::string>{"COM3", "COM12"}));
    EXPECT_EQ(ProbePort(17), "COM17");
    EXPECT_EQ(ProbePort(5), "");

    // Probing leaves nothing open and sends nothing.
    EXPECT_EQ(OpenDescriptors(), before);
    for (TPtyPair* pty : {&com3, &com12, &com17}) {
        int flag = -1;
        ioctl(pty->Terminal(), TIOCGEXCL, &flag);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(pty->DrainMaster(), "");
    }
    TComm comm;
    EXPECT_TRUE(comm.Open("COM3", false));

    // With nothing free the list ends up empty.
    holder.Close();
    com3.Unpublish();
    com12.Unpublish();
    com5.Unpublish();
    list = {"old"};
    comm.Close();
    for (const char* name : {"COM3", "COM5", "COM12"})
        ASSERT_EQ(symlink(notATty.c_str(), (dir + "/" + name).c_str()), 0);
    protocol.ListPorts(list);
    EXPECT_TRUE(list.empty());

    for (int n = 1; n <= 16; ++n)
        unlink((dir + "/COM" + std::to_string(n)).c_str());
    unlink(notATty.c_str());
}

}  // namespace
