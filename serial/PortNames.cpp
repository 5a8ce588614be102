#include "serial/PortNames.h"

#include "serial/OpenFailure.h"

#include <algorithm>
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

bool IsDevicePath(const std::string& name)
{
    return !name.empty() && name[0] == '/' && name.find('\0') == std::string::npos;
}

namespace {

bool TrustedOwner(uid_t owner)
{
    return owner == getuid() || owner == 0;
}

// Why a folder above the port directory lets another user swap what lies below it;
// empty when only this user or root can.
std::string FolderAboveRefusal(const std::string& path, const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return TrustedOwner(st.st_uid) ? std::string() : "a folder above it, " + path + ", is a link of another user";
    if (!TrustedOwner(st.st_uid))
        return "a folder above it, " + path + ", belongs to another user";
    // In a sticky folder such as /tmp only an entry's owner may rename or remove it.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return "other users may change a folder above it, " + path;
    return {};
}

// The first refusal among "/" and every folder on the way down to path, which is absolute;
// statFolder is lstat to see the path's links or stat to see what they lead to.
std::string FoldersRefusal(const std::string& path, int (*statFolder)(const char*, struct stat*))
{
    std::string prefix = "/";
    size_t at = 0;
    while (true) {
        struct stat st {};
        // A folder that cannot be examined is left to the checks of the port directory itself.
        if (statFolder(prefix.c_str(), &st) != 0)
            return {};
        std::string why = FolderAboveRefusal(prefix, st);
        if (!why.empty())
            return why;
        at = path.find_first_not_of('/', at);
        if (at == std::string::npos)
            return {};
        const size_t end = std::min(path.find('/', at), path.size());
        if (prefix.back() != '/')
            prefix += '/';
        prefix.append(path, at, end - at);
        at = end;
    }
}

}  // namespace

std::string PortDirectoryFoldersAboveRefusal(const std::string& dir)
{
    std::string path = dir;
    if (path.empty() || path[0] != '/') {
        std::string cwd(4096, '\0');
        if (!getcwd(cwd.data(), cwd.size()))
            return "the folder it lies in cannot be told";
        cwd.resize(cwd.find('\0'));
        path = cwd + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string parent = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    // As written, for the links on the way, and resolved, for the folders they lead to.
    std::string why = FoldersRefusal(parent, lstat);
    if (!why.empty())
        return why;
    char* resolved = realpath(parent.c_str(), nullptr);
    if (!resolved)
        return {};
    why = FoldersRefusal(resolved, stat);
    std::free(resolved);
    return why;
}

std::string PortDirectoryRefusal(const std::string& dir)
{
    struct stat st {};
    // lstat: a link in the directory's place could be swapped by whoever owns its folder.
    if (lstat(dir.c_str(), &st) != 0)
        return errno == ENOENT ? "it does not exist" : "it cannot be examined";
    if (!S_ISDIR(st.st_mode))
        return "it is no directory";
    if (st.st_uid != getuid())
        return "it belongs to another user";
    if (st.st_mode & S_IWOTH)
        return "other users may write in it";
    if (st.st_mode & S_IWGRP)
        return "its group may write in it";
    // Whoever may change a folder above could move the directory away and put theirs in its place.
    return PortDirectoryFoldersAboveRefusal(dir);
}

std::optional<std::string> UsablePortDirectory()
{
    const std::string dir = PortDirectory();
    if (!PortDirectoryRefusal(dir).empty())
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
    if (!PortDirectoryRefusal(dir).empty()) {
        errno = EPERM;
        return std::nullopt;
    }
    return dir;
}

TPortTarget ResolvePort(const std::string& name)
{
    if (IsDevicePath(name)) {
        struct stat st {};
        if (stat(name.c_str(), &st) != 0)
            return {false, name, errno};
        return {true, name, 0};
    }
    if (!HasComPrefix(name))
        return {false, {}, OpenErrorNotAPortName};
    const std::string dir = PortDirectory();
    const std::vector<std::string> candidates = DeviceCandidates(name, dir);
    for (const std::string& path : candidates) {
        const bool inPortDirectory = path.compare(0, dir.size() + 1, dir + "/") == 0;
        if (inPortDirectory) {
            struct stat entry {};
            if (lstat(path.c_str(), &entry) != 0)
                continue;
            if (!PortDirectoryRefusal(dir).empty())
                return {false, dir, OpenErrorUntrustedDirectory};
            if (entry.st_uid != getuid() && entry.st_uid != 0)
                return {false, path, OpenErrorUntrustedLink};
        }
        struct stat st {};
        if (stat(path.c_str(), &st) == 0)
            return {true, path, 0};
    }
    return {false, {}, ENOENT};
}

std::string ResolveDevice(const std::string& name)
{
    const TPortTarget target = ResolvePort(name);
    return target.Ok ? target.Device : std::string();
}
