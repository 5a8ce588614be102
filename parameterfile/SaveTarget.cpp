#include "parameterfile/SaveTarget.h"

#include "parameterfile/FileReasons.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace {

constexpr int MaxLinks = 40;  // as the kernel's own limit for one path

// Pushes the names of path onto pending so that the first name is taken next.
void PushNames(std::vector<std::string>& pending, std::string_view path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        names.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

// A link that another user owns in a folder others may write to could be planted there
// to turn a save (perhaps by root) onto a file of the victim's choice.
bool MayFollow(const struct stat& link, int folder)
{
    struct stat info {};
    if (fstat(folder, &info) != 0)
        return false;
    const bool shared = (info.st_mode & (S_ISVTX | S_IWOTH)) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

std::optional<std::string> ReadLinkAt(int folder, const std::string& name)
{
    std::array<char, 4096> buffer {};
    const ssize_t length = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<size_t>(length) >= buffer.size()) {
        errno = length < 0 ? errno : ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

std::optional<TSaveTarget> ResolveSaveTarget(const std::string& path, std::string& reason)
{
    if (path.empty()) {
        reason = "no file name was given";
        return std::nullopt;
    }
    // "x/" names a folder, whether or not x exists.
    if (path.back() == '/') {
        reason = ErrnoReason(EISDIR, TFileAction::Walk);
        return std::nullopt;
    }
    std::vector<std::string> pending;
    PushNames(pending, path);
    TUniqueFd folder(open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    int links = 0;
    auto failed = [&reason](int error, TFileAction action) {
        reason = ErrnoReason(error, action);
        return std::nullopt;
    };
    while (folder.Valid()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        if (name.empty() || name == "." || name == "..") {
            // A path that ends in a folder ("x/", "x/.") names no file to save into.
            if (last)
                return failed(EISDIR, TFileAction::Walk);
            if (name == "..")
                folder.Reset(openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            continue;
        }
        struct stat info {};
        if (fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last)
                return TSaveTarget{std::move(folder), name, false, {}};
            return failed(errno, TFileAction::Walk);
        }
        if (S_ISLNK(info.st_mode)) {
            if (++links > MaxLinks)
                return failed(ELOOP, TFileAction::Walk);
            if (!MayFollow(info, folder.Get())) {
                reason = "the symbolic link \"" + name + "\" on its path belongs to another user and lies in a "
                         "folder that others may write to, so it is not followed (it may have been planted "
                         "there to redirect the save)";
                return std::nullopt;
            }
            const std::optional<std::string> target = ReadLinkAt(folder.Get(), name);
            if (!target)
                return failed(errno, TFileAction::Walk);
            if (target->empty())
                return failed(ENOENT, TFileAction::Walk);
            if (target->front() == '/')
                folder.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            PushNames(pending, *target);
            continue;
        }
        if (last)
            return TSaveTarget{std::move(folder), name, true, info};
        if (!S_ISDIR(info.st_mode))
            return failed(ENOTDIR, TFileAction::Walk);
        folder.Reset(openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return failed(errno, TFileAction::Walk);
}

std::string ReplaceRefusal(const TSaveTarget& target)
{
    if (!target.Exists)
        return {};
    if (!S_ISREG(target.Info.st_mode))
        return NotRegularReason(target.Info.st_mode);
    // No write bit at all means read-only for everyone, root included; faccessat answers
    // for this user, since replacing the file would bypass its mode.
    if ((target.Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "the file is read-only";
    if (faccessat(target.Folder.Get(), target.Name.c_str(), W_OK, AT_EACCESS) != 0)
        return ErrnoReason(errno, TFileAction::WriteFile);
    return {};
}
