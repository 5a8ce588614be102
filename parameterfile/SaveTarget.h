#pragma once
// Where a save to a path really writes: the folder and name that the path leads to once
// symbolic links are followed, with links that another user may have planted refused.

#include "parameterfile/UniqueFd.h"

#include <optional>
#include <string>
#include <sys/stat.h>

struct TSaveTarget {
    TUniqueFd Folder;     // the folder that holds Name (opened with O_PATH)
    std::string Name;     // the file's name in Folder, never a symbolic link
    bool Exists = false;
    struct stat Info {};  // Name's own status when it exists
};

// Follows path one name at a time, so that a link keeps pointing at the file it names
// and the save updates that file. A symbolic link in a sticky or world-writable folder
// is followed only when it belongs to this user or to the folder's owner (the kernel's
// protected_symlinks rule, also for world-writable folders that are not sticky); any
// other is refused. Nothing when the path cannot be followed, with reason set as a clause.
std::optional<TSaveTarget> ResolveSaveTarget(const std::string& path, std::string& reason);

// Why the file that target names may not be replaced by a save: it is no regular file, it
// is read-only, or this user may not write it. Empty when it may, or when there is none.
std::string ReplaceRefusal(const TSaveTarget& target);
