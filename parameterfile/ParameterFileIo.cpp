#include "parameterfile/FileReasons.h"
#include "parameterfile/FileReplace.h"
#include "parameterfile/ParameterFile.h"
#include "parameterfile/SaveTarget.h"
#include "parameterfile/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole of fd, a regular file of at most ParameterFileMaxBytes (also when it
// grows while it is read); info receives its status. Reason says why not.
bool ReadParameterBytes(int fd, std::string& content, struct stat& info, std::string& reason)
{
    if (fstat(fd, &info) != 0) {
        reason = ErrnoReason(errno, TFileAction::Read);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = NotRegularReason(info.st_mode);
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > ParameterFileMaxBytes) {
        reason = TooLargeReason();
        return false;
    }
    // Room for the size the file has now and one byte more, which shows a file that grew
    // while it was read; it grows to one byte above the limit at most. A buffer of the
    // limit's size would cost a megabyte, zeroed, for every load and save of a small file.
    content.resize(static_cast<size_t>(info.st_size) + 1);
    size_t size = 0;
    for (;;) {
        if (size == content.size()) {
            if (size > ParameterFileMaxBytes)
                break;
            content.resize(std::min(2 * size, ParameterFileMaxBytes + 1));
        }
        const ssize_t count = read(fd, content.data() + size, content.size() - size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            reason = ErrnoReason(errno, TFileAction::Read);
            return false;
        }
        if (count == 0)
            break;
        size += static_cast<size_t>(count);
    }
    if (size > ParameterFileMaxBytes) {
        reason = TooLargeReason();
        return false;
    }
    content.resize(size);
    return true;
}

}  // namespace

TParameterFileRead ReadParameterFile(const std::string& path)
{
    TParameterFileRead result;
    result.Values = ParseParameterContent({});
    // Non-blocking, so that a pipe planted under the name cannot hang the load.
    const TUniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    std::string reason;
    std::string content;
    struct stat info {};
    if (!fd.Valid()) {
        if (errno == ENOENT)
            return result;
        reason = ErrnoReason(errno, TFileAction::Read);
    } else if (ReadParameterBytes(fd.Get(), content, info, reason)) {
        result.Values = ParseParameterContent(content);
        result.Found = true;
        result.HasSection = HasParameterSection(content);
        return result;
    }
    result.Reason = reason;
    result.Message = "Cannot read the parameter file " + path + ": " + reason + ".";
    return result;
}

// The whole new content goes to a temporary file that replaces the old one, so that a
// crash leaves either the old or the new file; the content is made by the reader's own
// line reading, so that the saved file loads as the values saved.
TParameterFileSaved WriteParameterFile(const std::string& path, const TParameterSet& values,
                                       const std::string& savedText)
{
    auto failed = [&path](const std::string& reason) {
        return TParameterFileSaved{reason, "Cannot save the parameter file " + path + ": " + reason + "."};
    };
    std::string reason;
    const std::optional<TSaveTarget> target = ResolveSaveTarget(path, reason);
    if (!target)
        return failed(reason);
    const int folder = target->Folder.Get();
    const char* name = target->Name.c_str();

    std::string content;
    if (target->Exists) {
        reason = ReplaceRefusal(*target);
        if (!reason.empty())
            return failed(reason);
        const TUniqueFd fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!fd.Valid())
            return failed(ErrnoReason(errno, TFileAction::Read));
        if (!ReadParameterBytes(fd.Get(), content, info, reason))
            return failed(reason);
        if (info.st_dev != target->Info.st_dev || info.st_ino != target->Info.st_ino)
            return failed("the file was replaced by another while it was being saved");
    }

    const TParameterContentUpdate update = UpdateParameterContent(content, values, savedText);
    if (!update.Refusal.empty())
        return failed(update.Refusal);
    reason = ReplaceFileContent(folder, target->Name, target->Exists ? &target->Info : nullptr, update.Content);
    if (!reason.empty())
        return failed(reason);
    return {};
}
