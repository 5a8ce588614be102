#pragma once
// A CSV file that lines are appended to, one whole line per write, with every failure
// reported: the opening, each write, and the final flush and close. The header goes out
// with the first line, so a file never holds a header alone; a new or empty file gets
// it, a file that has lines already does not.

#include "parameterfile/UniqueFd.h"

#include <cstddef>
#include <string>

// What an operation on the file came to: true when it succeeded, else why not.
struct [[nodiscard]] TCsvWritten {
    std::string Reason;   // as a clause: "the disk is full"
    std::string Message;  // as a sentence that names the file
    explicit operator bool() const { return Reason.empty(); }
};

class TCsvFile {
public:
    explicit TCsvFile(std::string header) : Header(std::move(header)) {}
    // Closes without a check; a file that Open made and that got no line is removed.
    ~TCsvFile();
    TCsvFile(const TCsvFile&) = delete;
    TCsvFile& operator=(const TCsvFile&) = delete;

    // Opens path for appending and makes it when it is missing. Only a regular file is
    // written; a symbolic link that another user may have planted in a folder others may
    // write to is refused (parameterfile/SaveTarget.h).
    TCsvWritten Open(const std::string& path);
    // Writes line (the header before it when due) in one piece; after a failed write of
    // a regular file, the file is cut back so that it ends with a whole line.
    TCsvWritten Append(const std::string& line);
    // Flushes the file to its disk and closes it. A file that Open made and that got no
    // line is removed, as if it had not been opened.
    TCsvWritten Close();

    size_t Lines() const { return Written; }

private:
    TCsvWritten Failed(int error) const;
    void RemoveIfUnused();

    std::string Header;
    std::string Name;
    TUniqueFd File;
    TUniqueFd Folder;      // its folder, to remove a file made for nothing
    std::string FileName;  // its name in Folder
    bool Created = false;  // Open made the file
    bool HeaderDue = true;
    size_t Written = 0;
};
