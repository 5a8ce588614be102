#include "recording/CsvFile.h"

#include "parameterfile/FileReasons.h"
#include "parameterfile/SaveTarget.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of bytes, going on after a short write or an interruption; false with errno set.
bool WriteWhole(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TCsvFile::~TCsvFile()
{
    RemoveIfUnused();
}

TCsvWritten TCsvFile::Failed(int error) const
{
    const std::string reason = ErrnoReason(error, TFileAction::WriteFile);
    return {reason, "Cannot write the CSV file " + Name + ": " + reason + "."};
}

TCsvWritten TCsvFile::Open(const std::string& path)
{
    Name = path;
    std::string reason;
    std::optional<TSaveTarget> target = ResolveSaveTarget(path, reason);
    if (!target)
        return {reason, "Cannot write the CSV file " + path + ": " + reason + "."};
    if (target->Exists && !S_ISREG(target->Info.st_mode)) {
        reason = NotRegularReason(target->Info.st_mode);
        return {reason, "Cannot write the CSV file " + path + ": " + reason + "."};
    }
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    TUniqueFd fd(openat(target->Folder.Get(), target->Name.c_str(), target->Exists ? flags : flags | O_CREAT | O_EXCL,
                        0666));
    if (!fd.Valid()) {
        const int error = errno;
        reason = ErrnoReason(error, target->Exists ? TFileAction::WriteFile : TFileAction::CreateInFolder);
        return {reason, "Cannot write the CSV file " + path + ": " + reason + "."};
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = NotRegularReason(info.st_mode);
        return {reason, "Cannot write the CSV file " + path + ": " + reason + "."};
    }
    File = std::move(fd);
    Folder = std::move(target->Folder);
    FileName = target->Name;
    Created = !target->Exists;
    // Lines are appended to a file that has some; only a new or empty one gets the header.
    HeaderDue = info.st_size == 0;
    Written = 0;
    return {};
}

TCsvWritten TCsvFile::Append(const std::string& line)
{
    if (!File.Valid())
        return Failed(EBADF);
    const std::string bytes = HeaderDue ? Header + line : line;
    struct stat before {};
    const bool regular = fstat(File.Get(), &before) == 0 && S_ISREG(before.st_mode);
    if (!WriteWhole(File.Get(), bytes)) {
        const int error = errno;
        // Half a line would join the next line written; the file keeps whole lines. Should
        // the cut fail too, the write's error is still the one to report.
        if (regular)
            (void)!ftruncate(File.Get(), before.st_size);
        return Failed(error);
    }
    HeaderDue = false;
    ++Written;
    return {};
}

TCsvWritten TCsvFile::Close()
{
    RemoveIfUnused();
    if (!File.Valid())
        return {};
    // A file system may report a failed write only when the data reaches its disk.
    if (fdatasync(File.Get()) != 0 && errno != EINVAL) {
        const int error = errno;
        File.Reset();
        return Failed(error);
    }
    if (!File.Close())
        return Failed(errno);
    return {};
}

void TCsvFile::RemoveIfUnused()
{
    if (!File.Valid() || !Created || Written > 0)
        return;
    // Only the file this object made goes, never one that took its name meanwhile.
    struct stat mine {}, named {};
    if (fstat(File.Get(), &mine) == 0 && fstatat(Folder.Get(), FileName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && mine.st_dev == named.st_dev && mine.st_ino == named.st_ino && named.st_size == 0)
        unlinkat(Folder.Get(), FileName.c_str(), 0);
    File.Reset();
}
