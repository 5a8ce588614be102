#include "serial/PortNames.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

bool HasComPrefix(const std::string& name)
{
    return name.compare(0, 3, "COM") == 0;
}

int ComNumber(const std::string& name)
{
    if (!HasComPrefix(name))
        return -1;
    const std::string digits = name.substr(3, 3);
    int value = -1;
    const char* first = digits.data();
    const char* last = first + digits.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (digits.empty() || ec != std::errc() || ptr != last)
        return -1;
    return value;
}

std::string PortDirectoryFrom(const char* portDirVar, const char* runtimeDirVar, uid_t uid)
{
    if (portDirVar && *portDirVar)
        return portDirVar;
    if (runtimeDirVar && *runtimeDirVar)
        return std::string(runtimeDirVar) + "/voreldrv";
    return "/tmp/voreldrv-" + std::to_string(uid);
}

std::string PortDirectory()
{
    return PortDirectoryFrom(std::getenv("VORELDRV_PORT_DIR"), std::getenv("XDG_RUNTIME_DIR"), getuid());
}

std::vector<std::string> DeviceCandidates(const std::string& name, const std::string& portDir)
{
    std::vector<std::string> paths;
    if (!HasComPrefix(name))
        return paths;
    // A name is only ever used as one path component, never as a path of its own.
    if (name.find('/') == std::string::npos && name.find('\0') == std::string::npos) {
        if (!portDir.empty())
            paths.push_back(portDir + "/" + name);
        paths.push_back("/dev/" + name);
    }
    const int n = ComNumber(name);
    // Only the canonical spelling maps to the fixed table, so COM03 is not COM3.
    if (n >= 1 && n <= 16 && name == "COM" + std::to_string(n)) {
        if (n <= 4)
            paths.push_back("/dev/ttyS" + std::to_string(n - 1));
        else if (n <= 12)
            paths.push_back("/dev/ttyUSB" + std::to_string(n - 5));
        else
            paths.push_back("/dev/ttyACM" + std::to_string(n - 13));
    }
    return paths;
}

std::optional<std::string> UsablePortDirectory()
{
    const std::string dir = PortDirectory();
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::nullopt;
    return dir;
}

std::optional<std::string> EnsurePortDirectory()
{
    const std::string dir = PortDirectory();
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return std::nullopt;
    }
    if (st.st_uid != getuid()) {
        errno = EPERM;
        return std::nullopt;
    }
    return dir;
}

std::string ResolveDevice(const std::string& name)
{
    const auto dir = UsablePortDirectory();
    for (const std::string& path : DeviceCandidates(name, dir.value_or(""))) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0)
            return path;
    }
    return {};
}
