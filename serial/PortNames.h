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
// else /tmp/voreldrv-<uid>. It is trusted only when it belongs to this user, nobody
// else may write in it or swap a folder above it, and an entry in it only when it belongs
// to this user or root: otherwise another user could point a COM name at a terminal of
// their own.
// A name that is an absolute path (/dev/ttyUSB0) stands for that device itself.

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

// True when name is an absolute path, which names a device directly.
bool IsDevicePath(const std::string& name);

// The device paths to try for name, in order (rules 1 to 3); empty without the prefix.
std::vector<std::string> DeviceCandidates(const std::string& name, const std::string& portDir);

// Why dir cannot be trusted as the port directory, as a clause ("other users may write
// in it"); empty when it is a directory of this user that only this user may change.
std::string PortDirectoryRefusal(const std::string& dir);

// Why the folders above dir cannot be trusted: one that belongs to another user, or that
// others may change without the sticky bit of /tmp, or a link of another user on the way;
// empty when none.
std::string PortDirectoryFoldersAboveRefusal(const std::string& dir);

// The port directory when it exists and is trusted.
std::optional<std::string> UsablePortDirectory();

// Creates the port directory (mode 0700) if needed; empty with errno set on failure,
// also when it exists but is not trusted (PortDirectoryRefusal says why).
std::optional<std::string> EnsurePortDirectory();

// Where a port name leads. Ok with Device the path to open; otherwise Error is the
// cause an open reports (ENOENT or a TOpenError, see serial/OpenFailure.h) and Device
// the path it concerns, empty when there is none.
struct TPortTarget {
    bool Ok = false;
    std::string Device;
    int Error = 0;
};

// Resolves name by the rules above. An entry of an untrusted port directory, or one that
// belongs to another user, is refused rather than passed over, so that the name never
// silently stands for another device.
TPortTarget ResolvePort(const std::string& name);

// The device that ResolvePort finds for name, or empty.
std::string ResolveDevice(const std::string& name);
