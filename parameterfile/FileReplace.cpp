#include "parameterfile/FileReplace.h"

#include "parameterfile/FileReasons.h"
#include "parameterfile/SaveTarget.h"
#include "parameterfile/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr size_t SuffixDigits = 8;

std::string TemporaryName(const std::string& name, uint32_t number)
{
    char suffix[SuffixDigits + 1];
    std::snprintf(suffix, sizeof suffix, "%08x", number);
    return "." + name + "." + suffix + ".tmp";
}

bool IsTemporaryNameOf(std::string_view candidate, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    if (candidate.size() != prefix.size() + SuffixDigits + 4 || !candidate.starts_with(prefix) ||
        !candidate.ends_with(".tmp"))
        return false;
    for (const char c : candidate.substr(prefix.size(), SuffixDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool WriteAllAt(int fd, std::string_view content)
{
    off_t offset = 0;
    while (!content.empty()) {
        const ssize_t count = pwrite(fd, content.data(), content.size(), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            errno = count == 0 ? EIO : errno;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(count));
        offset += count;
    }
    return true;
}

void SyncFolder(int folder)
{
    const TUniqueFd fd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        fsync(fd.Get());
}

// Makes the temporary file's mode and owner those of the file it replaces; the owner
// stays when we may change it (as root), else the file becomes ours.
bool TakeOver(int fd, const struct stat& old)
{
    if (fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    if (fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    return true;
}

// Gives the unnamed file fd a name in folder; /proc works for everyone, AT_EMPTY_PATH
// needs a capability, so it is the second try.
bool LinkUnnamed(int fd, int folder, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// An existing file in a folder where nothing can be created: the only way left is to
// write over the file itself. The space is reserved first, so that a full disk stops the
// save before it changes anything.
std::string RewriteInPlace(int folder, const std::string& name, const struct stat& old, std::string_view content)
{
    const TUniqueFd fd(openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return ErrnoReason(errno, TFileAction::WriteFile);
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || info.st_dev != old.st_dev || info.st_ino != old.st_ino)
        return "the file was replaced by another while it was being saved";
    if (!content.empty() && fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        return ErrnoReason(errno, TFileAction::WriteFile);
    if (!WriteAllAt(fd.Get(), content) || ftruncate(fd.Get(), static_cast<off_t>(content.size())) != 0 ||
        fsync(fd.Get()) != 0)
        return ErrnoReason(errno, TFileAction::WriteFile);
    return {};
}

}  // namespace

void RemoveLeftoverTemporaries(int folder, const std::string& name)
{
    DIR* listing = fdopendir(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return;
    const int listed = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        if (!IsTemporaryNameOf(entry->d_name, name))
            continue;
        struct stat named {};
        if (fstatat(listed, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != geteuid())
            continue;
        const TUniqueFd fd(openat(listed, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        // A save that is still running holds the lock; its process ending releases it.
        if (fd.Valid() && flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && fstat(fd.Get(), &opened) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            unlinkat(listed, entry->d_name, 0);
    }
    closedir(listing);
}

std::string ReplaceFileContent(int folder, const std::string& name, const struct stat* old, std::string_view content,
                               bool allowUnnamed)
{
    RemoveLeftoverTemporaries(folder, name);
    std::random_device random;
    std::string temporary;  // the named temporary file, while there is one
    auto removeTemporary = [&] {
        if (!temporary.empty())
            unlinkat(folder, temporary.c_str(), 0);
        temporary.clear();
    };

    TUniqueFd fd;
    int error = 0;
    if (allowUnnamed) {
        fd.Reset(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        error = fd.Valid() ? 0 : errno;
    }
    // Without unnamed files in this file system (or when told so), a named one serves.
    if (!allowUnnamed || error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
        error = 0;
        for (int attempt = 0; attempt < 100 && !fd.Valid(); ++attempt) {
            temporary = TemporaryName(name, random());
            fd.Reset(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            error = fd.Valid() ? 0 : errno;
            if (!fd.Valid() && error != EEXIST)
                break;
        }
        if (!fd.Valid())
            temporary.clear();
    }
    if (!fd.Valid()) {
        if ((error == EACCES || error == EPERM) && old)
            return RewriteInPlace(folder, name, *old, content);
        return ErrnoReason(error, TFileAction::CreateInFolder);
    }
    // Marks the file as in use, so that another save does not take it for a leftover.
    flock(fd.Get(), LOCK_EX | LOCK_NB);

    if ((old && !TakeOver(fd.Get(), *old)) || !WriteAllAt(fd.Get(), content) || fsync(fd.Get()) != 0) {
        const int failure = errno;
        removeTemporary();
        return ErrnoReason(failure, TFileAction::CreateInFolder);
    }

    if (temporary.empty()) {
        // A new file is linked in under its own name at once: no name ever shows a
        // partial file, and nothing is left to rename.
        if (!old && LinkUnnamed(fd.Get(), folder, name)) {
            SyncFolder(folder);
            return {};
        }
        // Replacing a file needs a name to rename from; only a kill between this link
        // and the rename below can leave it, and the next save removes it then.
        for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
            const std::string candidate = TemporaryName(name, random());
            if (LinkUnnamed(fd.Get(), folder, candidate))
                temporary = candidate;
            else if (errno != EEXIST)
                break;
        }
        if (temporary.empty()) {
            // The unnamed file cannot be linked here (no /proc): write a named one instead.
            fd.Reset();
            return ReplaceFileContent(folder, name, old, content, false);
        }
    }
    // The descriptor, and so the lock, is held until the temporary name is gone.
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int failure = errno;
        removeTemporary();
        // In a sticky folder such as /tmp only a file's owner may replace it.
        if (failure == EPERM && old && old->st_uid != geteuid())
            return "the file belongs to another user in a folder where only a file's owner may replace it";
        return ErrnoReason(failure, TFileAction::CreateInFolder);
    }
    SyncFolder(folder);
    return {};
}

std::string SaveWholeFile(const std::string& path, std::string_view content)
{
    std::string reason;
    const std::optional<TSaveTarget> target = ResolveSaveTarget(path, reason);
    if (!target)
        return reason;
    reason = ReplaceRefusal(*target);
    if (!reason.empty())
        return reason;
    return ReplaceFileContent(target->Folder.Get(), target->Name, target->Exists ? &target->Info : nullptr, content);
}
