#pragma once
// Replacing a file's whole content so that a crash or a kill leaves either the old or the
// new file, never a mix and, where the file system allows, no temporary file.

#include <string>
#include <string_view>
#include <sys/stat.h>

// Puts content into name in folder (a folder descriptor). old is the current file's status
// (its mode and owner carry over), or null when there is none yet.
// The new content goes to an unnamed temporary file (O_TMPFILE) that is linked in, by
// rename over the old file; where the file system has no unnamed files, to a hidden
// ".NAME.XXXXXXXX.tmp" beside it. Only in a folder where no file can be made is an
// existing writable file rewritten in place (its owner, links and mode stay); that route
// reserves the space first but is not safe against a crash in the middle of the write.
// Returns why it failed as a clause, or nothing when the file holds content.
std::string ReplaceFileContent(int folder, const std::string& name, const struct stat* old, std::string_view content,
                               bool allowUnnamed = true);

// Removes the temporary files that earlier saves of name left when they were killed; a
// file still held by a running save is left alone (each save holds a lock on its own).
void RemoveLeftoverTemporaries(int folder, const std::string& name);

// Puts content into the file at path as the whole of it, by ReplaceFileContent: a file
// that is there is replaced (the caller asked first), links are followed as
// ResolveSaveTarget allows. Returns why it failed as a clause, or nothing.
std::string SaveWholeFile(const std::string& path, std::string_view content);
