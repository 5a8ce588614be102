#include "serial/PortDescription.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;

// A sysfs tree of its own, laid out as the kernel lays out a USB serial adapter: the tty
// under the adapter's interface, the adapter above with its attributes, and dev/char
// pointing at the tty by relative links.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Top = fs::path(UsePrivatePortDirectory()) / ("sysfs-" + std::string(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        Root = Top / "sys";
        fs::create_directories(Root / "dev" / "char");
    }
    void TearDown() override { fs::remove_all(Top); }

    // Makes the tty node for device at ttyDir (relative to Root) and links dev/char to it.
    void AddTty(const std::string& device, const std::string& ttyDir)
    {
        struct stat st {};
        ASSERT_EQ(stat(device.c_str(), &st), 0);
        fs::create_directories(Root / ttyDir);
        const std::string node = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
        fs::create_directory_symlink(fs::path("../..") / ttyDir, Root / "dev" / "char" / node);
    }

    void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    fs::path Top, Root;
};

TEST_F(FakeSysfs, AUsbAdapterIsDescribedByTheDeviceAboveItsTty)
{
    TPtyPair pty;
    pty.Publish("COM6");
    const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1/1-2";
    AddTty(pty.TerminalPath(), (usb / "1-2:1.0/ttyUSB0/tty/ttyUSB0").string());
    Write(Root / usb / "idVendor", "0403\n");
    Write(Root / usb / "idProduct", "6001\n");
    Write(Root / usb / "manufacturer", "FTDI\n");
    // The adapter writes its own strings: a terminal escape must not survive.
    Write(Root / usb / "product", "FT232R \x1b[2JUSB UART\n");
    Write(Root / usb / "serial", "A50285BI\n");
    // The interface in between has attributes of its own but is not the adapter.
    Write(Root / usb / "1-2:1.0" / "bInterfaceNumber", "00\n");

    const TPortDescription d = DescribePort("COM6", Root.string());
    EXPECT_EQ(d.Device, pty.TerminalPath());
    EXPECT_EQ(d.VendorId, "0403");
    EXPECT_EQ(d.ProductId, "6001");
    EXPECT_EQ(d.Manufacturer, "FTDI");
    EXPECT_EQ(d.Product, "FT232R ?[2JUSB UART");
    EXPECT_EQ(d.Serial, "A50285BI");
    EXPECT_EQ(DescriptionText(d), pty.TerminalPath() + ", FTDI FT232R ?[2JUSB UART, serial A50285BI");
}

TEST_F(FakeSysfs, OtherDevicesAreDescribedByTheirPathAlone)
{
    TPtyPair onboard, virtualTty, unknown;
    onboard.Publish("COM1");
    virtualTty.Publish("COM2");
    unknown.Publish("COM3");
    // A port on the main board: nothing above it holds an idVendor.
    AddTty(onboard.TerminalPath(), "devices/pnp0/00:00/tty/ttyS0");
    // The walk stops at the sysfs root even when a folder above it looks like an adapter.
    AddTty(virtualTty.TerminalPath(), "devices/virtual/tty/ptmx");
    Write(Top / "idVendor", "dead\n");
    // COM3 has no node in dev/char at all.

    const std::pair<const char*, const TPtyPair*> ports[] = {
        {"COM1", &onboard}, {"COM2", &virtualTty}, {"COM3", &unknown}};
    for (const auto& [name, pty] : ports) {
        const TPortDescription d = DescribePort(name, Root.string());
        EXPECT_EQ(d.Device, pty->TerminalPath()) << name;
        EXPECT_EQ(d.VendorId, "") << name;
        EXPECT_EQ(DescriptionText(d), pty->TerminalPath()) << name;
    }
    // A name that maps to nothing has nothing to describe.
    EXPECT_EQ(DescriptionText(DescribePort("COMNOTHING", Root.string())), "");
}

TEST(PortDescription, TextLeavesOutWhatTheAdapterDoesNotSay)
{
    const struct {
        TPortDescription Description;
        std::string Text;
    } cases[] = {
        {{"/dev/ttyUSB0", "0403", "6001", "", "FT232R USB UART", ""}, "/dev/ttyUSB0, FT232R USB UART"},
        {{"/dev/ttyUSB0", "0403", "6001", "FTDI", "", "A1"}, "/dev/ttyUSB0, FTDI, serial A1"},
        {{"/dev/ttyACM0", "2341", "0043", "", "", ""}, "/dev/ttyACM0, USB 2341:0043"},
        {{"/dev/ttyS0", "", "", "", "", ""}, "/dev/ttyS0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptionText(c.Description), c.Text);
}

}  // namespace
