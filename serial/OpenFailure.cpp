/*
 * Turns the cause of a failed port open into one sentence for the user. OpenFailureText switches
 * on either an errno value or a TOpenError. Most cases name the port, together with the device it
 * resolves to, and add advice. The helpers stat the device to say what kind of file it is, or
 * which group may open it. NoPortText picks one probe as the reason that no port could be used,
 * and it checks them in a fixed priority: permission, then trust, then busy, then nothing found.
 */
#include "serial/OpenFailure.h"

#include "serial/PortNames.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The final target of path with every link followed, or path itself when it leads nowhere.
std::string FinalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// "COM7 (/dev/ttyUSB0)": the name and, when it differs, the device it leads to.
std::string NameAndDevice(const std::string& name, const std::string& device)
{
    if (device.empty())
        return name;
    const std::string final = FinalPath(device);
    // With name "COM7" and a port-directory link leading to /dev/ttyUSB0, this gives "COM7
    // (/dev/ttyUSB0)". When the name is an absolute device path that resolves to itself, only the
    // name is returned.
    return final == name ? name : name + " (" + final + ")";
}

std::string GroupName(gid_t gid)
{
    // If the lookup fails, for example because the entry does not fit the 4096-byte buffer or
    // there is no entry, the number is used instead. That reads as "the group with id 20" in the
    // sentence.
    char buffer[4096];
    group entry {};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->gr_name;
    return "with id " + std::to_string(gid);
}

std::string UserName(uid_t uid)
{
    char buffer[4096];
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return "with id " + std::to_string(uid);
}

// What to do about a device that this user may not open: join the group that may, named
// as the device has it, since not every system gives serial devices to dialout.
std::string PermissionAdvice(const std::string& device)
{
    struct stat st {};
    // With an empty device or a failed stat, nothing more specific can be said.
    if (device.empty() || stat(device.c_str(), &st) != 0)
        return "check the permissions of the device";
    // Joining the group only helps when the group has both read and write. A mode of 0600 names
    // the owner instead, while 0660 names the group.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return "only its owner, the user " + UserName(st.st_uid) + ", may open it";
    const std::string group = GroupName(st.st_gid);
    return "add your user to the group " + group + " (sudo usermod -aG " + group + " $USER), then log in again";
}

// "/etc/passwd, a regular file": what a path that is no character device is.
std::string KindOf(const std::string& device)
{
    struct stat st {};
    if (stat(device.c_str(), &st) != 0)
        return "which cannot be examined";
    // Checked only for paths already refused as non-character devices. Any type not listed here
    // falls through to the last answer.
    if (S_ISREG(st.st_mode))
        return "a regular file";
    if (S_ISDIR(st.st_mode))
        return "a directory";
    if (S_ISFIFO(st.st_mode))
        return "a pipe";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISBLK(st.st_mode))
        return "a block device";
    return "no character device";
}

// "COM7 leads to /etc/passwd, which is" or, when the name is the device, "/etc/passwd is".
std::string WhatItIs(const std::string& name, const std::string& device)
{
    // With no device, the name itself is resolved, since it may be an absolute path. For example,
    // "/etc/passwd" resolves to itself and gives "/etc/passwd is".
    const std::string final = FinalPath(device.empty() ? name : device);
    return final == name ? name + " is" : name + " leads to " + final + ", which is";
}

// "A, B and C".
std::string Enumeration(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

}  // namespace

std::string OpenFailureText(const std::string& name, int error, const std::string& device)
{
    // Built before the switch because the ENOENT, EACCES, EBUSY and default cases share it.
    const std::string where = NameAndDevice(name, device);
    switch (error) {
    case OpenErrorNotAPortName:
        return "'" + name + "' is no port name: a port is named COM and a number, such as COM3.";
    case OpenErrorUntrustedDirectory: {
        // An empty reason means the directory passes the checks now, although it was refused while
        // resolving.
        const std::string why = PortDirectoryRefusal(device);
        // A directory of this user can be made private; another's has to be replaced.
        struct stat st {};
        // lstat is used so that a link in the directory's place does not count as a directory.
        // Only a directory owned by this user, with acceptable folders above it, can be fixed by
        // chmod. Otherwise the user is pointed at the environment variable.
        const bool own = lstat(device.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
                         PortDirectoryFoldersAboveRefusal(device).empty();
        return "The port directory " + device + " is not used for " + name + ": " +
               (why.empty() ? "it changed while it was examined" : why) + ", so another user could have put " +
               name + " there; " +
               (own ? "make it yours alone (chmod 700 " + device + ")"
                         : "set VORELDRV_PORT_DIR to a directory of your own") + ".";
    }
    case OpenErrorUntrustedLink:
        return "The entry " + device + " is not used for " + name +
               ": it belongs to another user, who could point it at any device; remove it.";
    case OpenErrorNotCharacterDevice:
        return WhatItIs(name, device) + " " + KindOf(device) + ", not a serial device; it was not opened.";
    case ENOENT:
        // An empty device means resolving found nothing. The candidate paths are listed again from
        // the current port directory, and a name without the COM prefix has none.
        if (device.empty()) {
            const std::vector<std::string> looked = DeviceCandidates(name, PortDirectory());
            if (looked.empty())
                return "No device is mapped to " + name + "; plug in the board's adapter.";
            return "No device is mapped to " + name + " (looked for " + Enumeration(looked) +
                   "); plug in the board's adapter.";
        }
        return where + " does not exist; plug in the board's adapter.";
    case EACCES:
    case EPERM:
        return "Permission denied on " + where + ": " + PermissionAdvice(device) + ".";
    case EBUSY:
        return where + " is in use by another program; close that program and try again.";
    case ENOTTY:
        return WhatItIs(name, device) + " no terminal and so no serial port.";
    default:
        return where + " could not be opened: " + std::strerror(error) + ".";
    }
}

std::string NoPortText(const std::vector<TPortProbe>& probes)
{
    // A single probe decides the text. Each pass returns on its first match, so a permission
    // problem outranks trust problems, and both outrank busy ports.
    for (const TPortProbe& probe : probes)
        if (!probe.Free && (probe.Error == EACCES || probe.Error == EPERM))
            return "Serial devices exist, but you may not open them: " + PermissionAdvice(probe.Device) + ".";
    for (const TPortProbe& probe : probes)
        if (!probe.Free && (probe.Error == OpenErrorUntrustedDirectory || probe.Error == OpenErrorUntrustedLink))
            return OpenFailureText(probe.Name, probe.Error, probe.Device);
    for (const TPortProbe& probe : probes)
        if (!probe.Free && probe.Error == EBUSY)
            return "Every serial port found is in use by another program.";
    // Also the answer for an empty probe list, or when every probe is free or failed for some
    // other reason.
    return "No serial device was found; plug in the board's adapter.";
}
