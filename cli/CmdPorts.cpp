/*
 * Lists the serial ports numbered 1 to 16 that TryPort finds free, one text line or one JSON
 * object per port. Each entry carries the device its name resolves to and the adapter's
 * description from DescribePort. When none is free, NoPortText explains why from all the probes on
 * standard error, and the exit code stays ExitOk.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "serial/Commio.h"
#include "serial/OpenFailure.h"
#include "serial/PortDescription.h"
#include "serial/PortNames.h"

#include <iostream>

namespace {

// "COM5<tab><port directory>/COM5 -> /dev/ttyUSB0, FTDI FT232R USB UART, serial A50285BI".
std::string PortLine(const std::string& name, const std::string& device, const TPortDescription& description)
{
    const std::string details = DescriptionText(description);
    std::string line = device;
    // If the description names a device other than the resolved one, the whole description follows
    // an arrow. Otherwise only the characters of details past the device's length are appended;
    // for example, device "/dev/ttyUSB0" with details "/dev/ttyUSB0, FTDI" gives "/dev/ttyUSB0,
    // FTDI".
    if (!details.empty() && description.Device != device)
        line += " -> " + details;
    else if (details.size() > device.size())
        line += details.substr(device.size());
    // The adapter's texts are its own making.
    return name + "\t" + VisibleText(line) + "\n";
}

std::string PortJson(const std::string& name, const std::string& device, const TPortDescription& description)
{
    TJsonObject json;
    json.Add("port", name).Add("device", device);
    // A target is written only when it differs from the resolved device.
    if (!description.Device.empty() && description.Device != device)
        json.Add("target", description.Device);
    // Without a vendor id no adapter fields are written; product_id always accompanies vendor_id,
    // while the three texts appear only when non-empty.
    if (!description.VendorId.empty()) {
        json.Add("vendor_id", description.VendorId).Add("product_id", description.ProductId);
        for (const auto& [key, text] : {std::pair{"manufacturer", &description.Manufacturer},
                                        std::pair{"product", &description.Product},
                                        std::pair{"serial", &description.Serial}})
            if (!text->empty())
                json.Add(key, *text);
    }
    return json.Text() + "\n";
}

}  // namespace

int RunPorts(const TCliArgs& args)
{
    // All sixteen are probed before listing, so NoPortText sees every result when none turns out
    // free.
    std::vector<TPortProbe> probes;
    for (int number = 1; number <= 16; ++number)
        probes.push_back(TryPort(number));
    bool any = false;
    for (const TPortProbe& probe : probes) {
        if (!probe.Free)
            continue;
        any = true;
        const std::string device = ResolveDevice(probe.Name);
        const TPortDescription description = DescribePort(probe.Name);
        // A failed print stops the listing at once with ExitLocal.
        if (!Print(args.Json ? PortJson(probe.Name, device, description) : PortLine(probe.Name, device, description)))
            return ExitLocal;
    }
    if (!any)
        std::cerr << NoPortText(probes) << "\n";
    return ExitOk;
}
