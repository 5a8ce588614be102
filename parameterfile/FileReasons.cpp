/*
 * Turns failed file operations into short English clauses. ErrnoReason maps errno codes to fixed
 * wording, and for permission errors the wording depends on the action that was tried. Codes it
 * does not name fall back to the system's own description. NotRegularReason names a file's type
 * from st_mode, and TooLargeReason is one fixed sentence.
 */
#include "parameterfile/FileReasons.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::string ErrnoReason(int error, TFileAction action)
{
    switch (error) {
    case EACCES:
    case EPERM:
        // EACCES and EPERM share one wording per action, so WriteFile gives "you may not write to
        // the file". An action outside the four reaches the break and gets the generic text below.
        switch (action) {
        case TFileAction::Read: return "you may not read the file (permission denied)";
        case TFileAction::WriteFile: return "you may not write to the file (permission denied)";
        case TFileAction::CreateInFolder: return "its folder is not writable (permission denied)";
        case TFileAction::Walk: return "a folder on its path may not be entered (permission denied)";
        }
        break;
    case ENOENT: return "its folder does not exist";
    case ENOTDIR: return "a part of its path is not a folder";
    case EISDIR: return "it is a folder, not a file";
    case EROFS: return "it is on a read-only file system";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file would be larger than the system allows";
    case ELOOP: return "its path has too many symbolic links";
    case ENAMETOOLONG: return "its name is too long";
    case EIO: return "the disk reported an input/output error";
    case ETXTBSY: return "the file is in use as a program";
    default: break;
    }
    // The untranslated description, as the sentence around it is English too.
    const char* description = strerrordesc_np(error);
    return std::string("the system reported: ") + (description ? description : "error " + std::to_string(error));
}

std::string NotRegularReason(mode_t mode)
{
    // The checks run in order, and a mode that matches none of them gets the generic clause.
    if (S_ISDIR(mode))
        return "it is a folder, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISFIFO(mode))
        return "it is a pipe (FIFO), not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is no regular file";
}

std::string TooLargeReason()
{
    return "it is larger than 1 MiB, which no parameter file is";
}
