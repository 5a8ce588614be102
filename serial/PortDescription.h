#pragma once
// What a port name stands for, to show beside it in a port list: the device it maps to
// and, for a USB adapter, what the adapter says of itself.
//
// The USB details come from sysfs: /sys/dev/char/<major>:<minor> is the device's node
// there, and the USB device that holds it is the nearest folder above with an idVendor.
// They are texts of the adapter's own making: show them as plain text.

#include <string>

struct TPortDescription {
    std::string Device;        // the device node, every link followed; empty when none
    std::string VendorId;      // "0403"; empty when the device is no USB adapter
    std::string ProductId;     // "6001"
    std::string Manufacturer;  // as the adapter reports them, control characters
    std::string Product;       // replaced by '?'; each may be empty
    std::string Serial;
};

// Describes the device at path (a link such as <port directory>/COM3, or a device),
// reading the USB details under sysfsRoot.
TPortDescription DescribeDevice(const std::string& path, const std::string& sysfsRoot = "/sys");

// Describes the device that the port name maps to now; empty when it maps to none.
TPortDescription DescribePort(const std::string& name, const std::string& sysfsRoot = "/sys");

// One line: "/dev/ttyUSB0, FTDI FT232R USB UART, serial A50285BI"; for a device that is
// no USB adapter just its path, and empty without a device.
std::string DescriptionText(const TPortDescription& description);
