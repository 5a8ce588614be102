#pragma once
// Why a port could not be opened, told in one sentence: the same words in the console's
// "Error opening" box and in the command-line tool.

#include <string>
#include <vector>

// Causes of a refused open that have no errno of their own. They lie above every errno
// value, and 0 keeps its meaning "no port name", so a cause is never negative.
enum TOpenError : int {
    OpenErrorNotAPortName = 0,
    OpenErrorUntrustedDirectory = 1 << 16,  // the port directory may be changed by others
    OpenErrorUntrustedLink,                 // an entry of the port directory belongs to another user
    OpenErrorNotCharacterDevice,            // the name leads to a file, folder or pipe
};

// The sentence for a failed open of name. error is an errno value or a TOpenError;
// device is the path the failure concerns (the device, or for an untrusted port
// directory the directory), empty when no device was found.
std::string OpenFailureText(const std::string& name, int error, const std::string& device);

// What trying to open one port gave: Free when it could be opened now, else the cause
// as an Open would report it and the path it concerns.
struct TPortProbe {
    std::string Name;
    std::string Device;
    bool Free = false;
    int Error = 0;
};

// Why none of probes could be opened, in one short sentence: no serial device at all,
// devices that the user may not open (naming the group to join), or ports in use.
std::string NoPortText(const std::vector<TPortProbe>& probes);
