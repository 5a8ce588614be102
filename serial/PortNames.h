#pragma once
// How a port name of the form COM<n> maps to a serial device on Linux.
//
// The device for COMn is the first that exists of:
//   1. <port directory>/COMn, a symbolic link to a tty (how the virtual board and
//      tests publish a pseudo-terminal without root);
//   2. /dev/COMn, a link that a udev rule makes for one adapter;
//   3. a fixed table: COM1-4 = /dev/ttyS0-3, COM5-12 = /dev/ttyUSB0-7,
//      COM13-16 = /dev/ttyACM0-3.
// A name with no number, or a number above 16, tries only rules 1 and 2.
// The port directory is $VORELDRV_PORT_DIR when set, else $XDG_RUNTIME_DIR/voreldrv,
// else /tmp/voreldrv-<uid>.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// True when name begins with the three upper-case characters "COM".
bool HasComPrefix(const std::string& name);

// The number after "COM": up to three characters read as a decimal integer, -1 when
// they are no number (or empty).
int ComNumber(const std::string& name);

// The port directory chosen from the given environment values (null when unset).
std::string PortDirectoryFrom(const char* portDirVar, const char* runtimeDirVar, uid_t uid);

// The port directory of this process's environment.
std::string PortDirectory();

// The device paths to try for name, in order (rules 1 to 3); empty without the prefix.
std::vector<std::string> DeviceCandidates(const std::string& name, const std::string& portDir);

// The port directory when it exists, is a directory and belongs to this user.
std::optional<std::string> UsablePortDirectory();

// Creates the port directory (mode 0700) if needed; empty with errno set on failure,
// also when it exists but belongs to another user.
std::optional<std::string> EnsurePortDirectory();

// The first candidate device that exists for name, or empty; the port directory is
// used only when UsablePortDirectory accepts it.
std::string ResolveDevice(const std::string& name);
