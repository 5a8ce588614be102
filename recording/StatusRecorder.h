#pragma once
// A recording: every answered status poll of one connection appended as a row to a CSV
// file, with the header and the columns of "voreldrv-cli status --csv". Its owner feeds it
// from the stream of answered polls; a failed write ends it and keeps every row before.

#include "protocol/StatusStream.h"
#include "recording/CsvFile.h"

#include <cstdint>
#include <memory>
#include <string>

class TStatusRecorder {
public:
    // Opens path for appending (a new file gets the header with its first row). The rows
    // are the polls of connection that the stream publishes from now on.
    TCsvWritten Start(const std::string& path, const TStatusStream& stream, uint64_t connection);
    // Appends a row for each sample of the connection published since the last call. A
    // failed write ends the recording: the file is closed with the rows before it, and the
    // failure is returned.
    TCsvWritten Take(const TStatusStream& stream);
    // Takes the last rows, then flushes and closes the file; returns the first failure.
    TCsvWritten Stop(const TStatusStream& stream);

    bool Recording() const { return File != nullptr; }
    const std::string& Path() const { return FilePath; }
    uint64_t Connection() const { return RecordedConnection; }
    // The rows written by this recording (also after it ended).
    size_t Rows() const { return RowCount; }

private:
    TCsvWritten End();

    std::unique_ptr<TCsvFile> File;
    std::string FilePath;
    uint64_t RecordedConnection = 0;
    uint64_t LastSeen = 0;
    size_t RowCount = 0;
};
