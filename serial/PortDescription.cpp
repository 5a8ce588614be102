/*
 * Finds what a port path stands for: the device node it resolves to and, for a USB adapter, the
 * adapter's own vendor, product and serial strings. DescribeDevice resolves the path, maps the
 * device's major:minor number through sysfs to its node, and walks up to the nearest folder with
 * an idVendor. DescribePort first turns a COM name into a path, and DescriptionText formats the
 * result as one line.
 */
#include "serial/PortDescription.h"

#include "serial/PortNames.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Cap on the bytes read from each sysfs attribute.
constexpr std::streamsize AttributeLimit = 256;

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // Unlike a fallback to the input, an empty result here is how callers learn that nothing was
    // resolved.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// One sysfs attribute: its first line, at most AttributeLimit bytes, with control
// characters made harmless; empty when the file is missing.
std::string ReadAttribute(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text(AttributeLimit, '\0');
    in.read(text.data(), AttributeLimit);
    // Files shorter than the limit leave fewer bytes read, so the string is shrunk to what
    // actually arrived. find returning npos keeps the whole text.
    text.resize(static_cast<size_t>(in.gcount()));
    text = text.substr(0, text.find('\n'));
    // Trailing blanks are trimmed before control characters are replaced, so that a trailing tab
    // or CR is removed instead of showing as '?'.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TPortDescription DescribeDevice(const std::string& path, const std::string& sysfsRoot)
{
    TPortDescription description;
    description.Device = RealPath(path);
    struct stat st {};
    // A path that is not a character device keeps only its resolved Device, and no USB fields are
    // filled in.
    if (description.Device.empty() || stat(description.Device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return description;
    // The root is resolved as well, so that the prefix test compares two resolved paths.
    const std::string root = RealPath(sysfsRoot);
    const std::string node = RealPath(sysfsRoot + "/dev/char/" + std::to_string(major(st.st_rdev)) + ":" +
                                      std::to_string(minor(st.st_rdev)));
    if (root.empty() || node.empty())
        return description;
    // Walk up from the tty to the USB device that holds it, never out of the sysfs tree.
    for (std::string dir = node; dir.size() > root.size() && dir.compare(0, root.size() + 1, root + "/") == 0;
         dir = dir.substr(0, dir.rfind('/'))) {
        // Each step drops the last path component. The loop ends once the path shrinks to the root
        // or no longer lies under it.
        if (!Exists(dir + "/idVendor"))
            continue;
        description.VendorId = ReadAttribute(dir + "/idVendor");
        description.ProductId = ReadAttribute(dir + "/idProduct");
        description.Manufacturer = ReadAttribute(dir + "/manufacturer");
        description.Product = ReadAttribute(dir + "/product");
        description.Serial = ReadAttribute(dir + "/serial");
        // Stops at the nearest holder, so the idVendor of a hub further up is never read.
        break;
    }
    return description;
}

TPortDescription DescribePort(const std::string& name, const std::string& sysfsRoot)
{
    const std::string device = ResolveDevice(name);
    if (device.empty())
        return {};
    return DescribeDevice(device, sysfsRoot);
}

std::string DescriptionText(const TPortDescription& description)
{
    std::string text = description.Device;
    if (description.VendorId.empty())
        return text;
    std::string adapter = description.Manufacturer;
    // Manufacturer "FTDI" and Product "FT232R" give "FTDI FT232R". When both are empty, the ids
    // are used instead, such as "USB 0403:6001".
    if (!description.Product.empty())
        adapter += (adapter.empty() ? "" : " ") + description.Product;
    if (adapter.empty())
        adapter = "USB " + description.VendorId + ":" + description.ProductId;
    text += ", " + adapter;
    if (!description.Serial.empty())
        text += ", serial " + description.Serial;
    return text;
}
