/*
 * Holds one open CSV file and the sequence number of the last sample seen; Start, Take and Stop
 * walk the stream from there, and End closes the file.
 */
#include "recording/StatusRecorder.h"

#include "recording/StatusCsv.h"

TCsvWritten TStatusRecorder::Start(const std::string& path, const TStatusStream& stream, uint64_t connection)
{
    // A recording still running is stopped first, and its result is dropped.
    if (File)
        (void)Stop(stream);
    auto file = std::make_unique<TCsvFile>(StatusCsvHeader());
    TCsvWritten opened = file->Open(path);
    if (!opened)
        return opened;
    File = std::move(file);
    FilePath = path;
    RecordedConnection = connection;
    // Samples published before Start are never recorded.
    LastSeen = stream.LastSequence();
    RowCount = 0;
    return {};
}

TCsvWritten TStatusRecorder::Take(const TStatusStream& stream)
{
    if (!File)
        return {};
    for (const TStatusSample& sample : stream.After(LastSeen)) {
        // Samples of other connections still advance LastSeen, so they are not looked at again.
        LastSeen = sample.Sequence;
        if (sample.Connection != RecordedConnection)
            continue;
        TCsvWritten written = File->Append(StatusCsvRow(sample));
        if (!written) {
            (void)End();
            return written;
        }
        ++RowCount;
    }
    return {};
}

TCsvWritten TStatusRecorder::Stop(const TStatusStream& stream)
{
    TCsvWritten taken = Take(stream);
    if (!taken)
        return taken;
    return End();
}

TCsvWritten TStatusRecorder::End()
{
    if (!File)
        return {};
    TCsvWritten closed = File->Close();
    File.reset();
    return closed;
}
