#include "serial/OpenFailure.h"
#include "serial/PortNames.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A plain file standing in for a device node with the given group and mode; empty when
// this user may not give it that group.
std::string FakeDevice(const std::string& name, const char* group, mode_t mode)
{
    const std::string path = UsePrivatePortDirectory() + "/" + name;
    std::ofstream(path) << "";
    gid_t gid = getegid();
    if (group) {
        const struct group* entry = getgrnam(group);
        if (!entry)
            return {};
        gid = entry->gr_gid;
    }
    if (chown(path.c_str(), static_cast<uid_t>(-1), gid) != 0 || chmod(path.c_str(), mode) != 0)
        return {};
    return path;
}

struct TTextCase {
    std::string Name;
    int Error;
    std::string Device;
    std::vector<std::string> Says;
    std::vector<std::string> DoesNotSay;
};

void ExpectSentence(const std::string& text, const TTextCase& c)
{
    SCOPED_TRACE(c.Name + " " + std::to_string(c.Error) + " " + c.Device + ": " + text);
    for (const std::string& part : c.Says)
        EXPECT_NE(text.find(part), std::string::npos) << part;
    for (const std::string& part : c.DoesNotSay)
        EXPECT_EQ(text.find(part), std::string::npos) << part;
    // One sentence on one line, whatever the cause.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.back(), '.');
}

TEST(OpenFailure, EachCauseHasItsOwnSentence)
{
    const std::string dir = UsePrivatePortDirectory();
    const std::string plain = FakeDevice("plain", nullptr, 0600);
    std::string shared = dir + "/shared-XXXXXX";
    ASSERT_TRUE(mkdtemp(shared.data()));
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);

    const std::vector<TTextCase> cases = {
        {"com3", OpenErrorNotAPortName, "", {"'com3' is no port name", "COM3"}, {}},
        {"COM9", ENOENT, "", {"No device is mapped to COM9", dir + "/COM9", "/dev/COM9", "/dev/ttyUSB4"}, {}},
        {"/dev/ttyUSB9", ENOENT, "/dev/ttyUSB9", {"/dev/ttyUSB9 does not exist"}, {"(/dev"}},
        {"COM7", EBUSY, plain, {"COM7 (" + plain + ") is in use by another program"}, {}},
        {"COM7", ENOTTY, "/dev/null", {"COM7 leads to /dev/null", "no terminal"}, {}},
        {"/dev/null", ENOTTY, "/dev/null", {"/dev/null is no terminal"}, {"leads to"}},
        {"COM7", OpenErrorNotCharacterDevice, plain, {"COM7 leads to " + plain, "a regular file", "not a serial device"}, {}},
        {"COM7", OpenErrorNotCharacterDevice, dir, {"a directory"}, {}},
        {"COM7", OpenErrorUntrustedDirectory, shared,
         {"port directory " + shared, "other users may write in it", "chmod 700 " + shared}, {}},
        {"COM7", OpenErrorUntrustedDirectory, plain, {"it is no directory", "VORELDRV_PORT_DIR"}, {"chmod"}},
        {"COM7", OpenErrorUntrustedLink, dir + "/COM7", {dir + "/COM7", "belongs to another user"}, {}},
        {"COM7", EIO, plain, {"COM7 (" + plain + ")", "Input/output error"}, {}},
        // Without a device to look at, no group can be named.
        {"COM7", EACCES, "", {"Permission denied on COM7"}, {"dialout"}},
        // A device whose group may not read and write it: joining a group would not help.
        {"COM7", EACCES, plain, {"Permission denied on COM7", "only its owner"}, {"usermod"}},
    };
    for (const TTextCase& c : cases)
        ExpectSentence(OpenFailureText(c.Name, c.Error, c.Device), c);
    rmdir(shared.c_str());
}

// The dialout group is advised only for a device of that group; any other device names its
// own group, as on systems that give serial devices to uucp.
TEST(OpenFailure, PermissionNamesTheDevicesRealGroup)
{
    const std::string own = FakeDevice("own-group", nullptr, 0660);
    const std::string ownGroup = getgrgid(getegid())->gr_name;
    std::vector<TTextCase> cases = {
        {"COM7", EACCES, own, {"Permission denied on COM7", "group " + ownGroup, "usermod -aG " + ownGroup}, {}},
    };
    if (ownGroup != "dialout")
        cases.back().DoesNotSay.push_back("dialout");
    for (const char* group : {"dialout", "uucp"}) {
        const std::string device = FakeDevice(std::string("group-") + group, group, 0660);
        if (device.empty())
            continue;  // this user may not hand a file to that group
        cases.push_back({"COM7", EPERM, device, {"group " + std::string(group), "usermod -aG " + std::string(group)},
                         {}});
        if (std::string(group) != "dialout")
            cases.back().DoesNotSay.push_back("dialout");
    }
    for (const TTextCase& c : cases)
        ExpectSentence(OpenFailureText(c.Name, c.Error, c.Device), c);
}

TEST(OpenFailure, NoPortSaysWhetherDevicesAreMissingForbiddenOrBusy)
{
    const std::string forbidden = FakeDevice("forbidden", nullptr, 0660);
    const std::string group = getgrgid(getegid())->gr_name;
    auto probe = [](const char* name, int error, const std::string& device = {}) {
        return TPortProbe{name, device, false, error};
    };
    const struct {
        std::vector<TPortProbe> Probes;
        std::string Says;
    } cases[] = {
        {{}, "No serial device"},
        {{probe("COM1", ENOENT), probe("COM2", ENOENT)}, "No serial device"},
        // A legacy port with no chip behind it is no device to speak of.
        {{probe("COM1", EIO, "/dev/ttyS0"), probe("COM5", ENOENT)}, "No serial device"},
        {{probe("COM1", EIO, "/dev/ttyS0"), probe("COM5", EACCES, forbidden)},
         "you may not open them: add your user to the group " + group},
        {{probe("COM1", EBUSY, "/dev/ttyS0"), probe("COM5", ENOENT)}, "in use by another program"},
        {{probe("COM1", EBUSY, "/dev/ttyS0"), probe("COM5", EACCES, forbidden)}, "you may not open them"},
        {{probe("COM3", OpenErrorUntrustedDirectory, "/tmp")}, "port directory /tmp"},
    };
    for (const auto& c : cases) {
        const std::string text = NoPortText(c.Probes);
        EXPECT_NE(text.find(c.Says), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
}

}  // namespace
