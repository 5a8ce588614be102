#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/Commands.h"
#include "protocol/Protocol.h"
#include "serial/PortNames.h"

#include <climits>
#include <cstdlib>
#include <iostream>

namespace {

// Where a link such as <port directory>/COM1 or /dev/COM5 finally leads; empty when the
// path is no link or cannot be followed.
std::string LinkTarget(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return {};
    return resolved == path ? std::string() : std::string(resolved);
}

}  // namespace

int RunPorts(const TCliArgs& args)
{
    std::vector<std::string> names;
    TDRV_Protocol().ListPorts(names);
    for (const std::string& name : names) {
        const std::string device = ResolveDevice(name);
        const std::string target = LinkTarget(device);
        if (args.Json) {
            TJsonObject json;
            json.Add("port", name).Add("device", device);
            if (!target.empty())
                json.Add("target", target);
            std::cout << json.Text() << "\n";
        } else {
            std::cout << name << "\t" << device << (target.empty() ? "" : " -> " + target) << "\n";
        }
    }
    if (names.empty() && !args.Json)
        std::cerr << "No COM port can be opened now; plug in the board's adapter, or check that your user is in the dialout group.\n";
    return ExitOk;
}
