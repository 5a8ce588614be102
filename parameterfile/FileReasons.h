#pragma once
// Why a file operation failed, as a clause for "Cannot save the parameter file NAME: ...".

#include <string>
#include <sys/types.h>

// The cause behind errno, in words; what an access error means depends on what was tried.
enum class TFileAction { Read, WriteFile, CreateInFolder, Walk };
std::string ErrnoReason(int error, TFileAction action);

// Why a file of this type (st_mode) is no parameter file: a folder, a device, a pipe ...
std::string NotRegularReason(mode_t mode);

// The reason for a file above the size limit of parameter files.
std::string TooLargeReason();
