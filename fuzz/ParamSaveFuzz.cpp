// Saving over a parameter file, whatever it held: the save is refused with a reason only
// for a file that holds a NUL byte, and otherwise gives content that loads back as the
// values saved (by the code's reader and by fuzz/ParameterFileReference), holds the saved
// text on its "Saved" line, is no larger than a parameter file may be, comes out the same
// when saved over again, and keeps every line of the old content but the keys it writes.
//
// Input: fifteen values as 32-bit little-endian integers in the order of the file's keys,
// a byte n and n bytes of "Saved" text, then the old content; missing bytes count as zero.
// One input in sixteen, chosen by a hash of its bytes, is also saved over a real file and
// loaded back: the file code does not depend on the content, and a save through a file
// costs about twice as much as all the checks in memory.

#include "fuzz/ParameterFileReference.h"
#include "fuzz/Require.h"
#include "parameterfile/ParameterFile.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TSave {
    bool ThroughFile = false;  // also save over a real file
    TParameterSet Values;
    std::string SavedText;
    std::string Old;
};

TSave ReadInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    TSave save;
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    save.ThroughFile = hash % 16 == 0;
    for (const TParameterInfo& info : ParameterTable) {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= uint32_t{next()} << shift;
        save.Values.*info.Field = static_cast<int32_t>(value);
    }
    const size_t savedSize = next();
    while (save.SavedText.size() < savedSize && at < size)
        save.SavedText += static_cast<char>(next());
    if (at < size)
        save.Old.assign(reinterpret_cast<const char*>(data) + at, size - at);
    return save;
}

// The saved text as it can stand on one line: without control characters.
std::string OnOneLine(std::string_view text)
{
    std::string line;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            line += c;
    return line;
}

bool HasParametersSection(const std::vector<FileReference::TLine>& lines)
{
    for (const FileReference::TLine& line : lines)
        if (FileReference::IsParametersSection(line))
            return true;
    return false;
}

// Empty when every line of old but the keys a save writes stands in updated, in the same
// order, with the same line end (the last may gain one), and nothing else was added but
// those keys and, where old had none, a "Parameters" section line; else what differs.
std::string KeptLinesDifference(const std::vector<FileReference::TLine>& oldLines,
                                const std::vector<FileReference::TLine>& newLines)
{
    const bool sectionAdded = !HasParametersSection(oldLines);
    std::vector<FileReference::TLine> kept, found;
    for (const FileReference::TLine& line : oldLines)
        if (!FileReference::IsSavedKeyLine(line))
            kept.push_back(line);
    size_t headers = 0;
    for (const FileReference::TLine& line : newLines) {
        if (FileReference::IsSavedKeyLine(line))
            continue;
        if (sectionAdded && FileReference::IsParametersSection(line)) {
            ++headers;
            continue;
        }
        found.push_back(line);
    }
    if (sectionAdded && headers != 1)
        return std::to_string(headers) + " sections added to a file without one";
    if (kept.size() != found.size())
        return std::to_string(kept.size()) + " lines to keep, " + std::to_string(found.size()) + " found";
    for (size_t i = 0; i < kept.size(); ++i) {
        // Only the old content's last line can lack a line end.
        const bool lastWithoutEnd = kept[i].Ending.empty();
        if (kept[i].Text != found[i].Text || (kept[i].Ending != found[i].Ending && !lastWithoutEnd))
            return "line " + Shown(std::string(kept[i].Text) + std::string(kept[i].Ending)) + " became " +
                   Shown(std::string(found[i].Text) + std::string(found[i].Ending));
    }
    return {};
}

// A private folder for the saves through a file, in memory where the machine has one so
// that no save waits for a disk.
const std::string& SaveFolder()
{
    static const std::string folder = [] {
        struct stat info {};
        const char* tmp = std::getenv("TMPDIR");
        std::string base = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        std::string dir = base + "/voreldrv-fuzz-XXXXXX";
        if (!mkdtemp(dir.data()))
            std::abort();
        static std::string remove = dir;
        std::atexit([] {
            unlink((remove + "/saved.pa1").c_str());
            rmdir(remove.c_str());
        });
        return dir;
    }();
    return folder;
}

std::string FileContent(const std::string& path)
{
    std::string content;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            content.append(buffer, n);
        std::fclose(file);
    }
    return content;
}

// The same save through WriteParameterFile over a real file, and a load of it back.
void CheckFileSave(const TSave& save, const TParameterContentUpdate& update)
{
    const std::string path = SaveFolder() + "/saved.pa1";
    unlink(path.c_str());
    if (!save.Old.empty()) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        Require(fd >= 0 && write(fd, save.Old.data(), save.Old.size()) == static_cast<ssize_t>(save.Old.size()),
                "the old file can be written");
        close(fd);
    }
    const TParameterFileSaved saved = WriteParameterFile(path, save.Values, save.SavedText);
    if (!update.Refusal.empty()) {
        Require(!saved && saved.Reason == update.Refusal, "a file save is refused for the content's reason",
                [&] { return saved.Message; });
        Require(FileContent(path) == save.Old, "a refused save leaves the file as it was");
        return;
    }
    Require(static_cast<bool>(saved), "a file save succeeds where the content can be made", [&] { return saved.Message; });
    Require(FileContent(path) == update.Content, "the file holds the content made for it");
    const TParameterFileRead read = ReadParameterFile(path);
    Require(read.Found && read.Reason.empty() && read.Values == save.Values, "the saved file loads as saved",
            [&] { return read.Message + FileReference::FirstDifference(read.Values, save.Values); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TSave save = ReadInput(data, size);
    const TParameterContentUpdate update = UpdateParameterContent(save.Old, save.Values, save.SavedText);
    const auto old = [&] { return "old content " + Shown(save.Old); };
    const bool holdsNul = save.Old.find('\0') != std::string::npos;
    // Fuzz inputs stay far below the size limit, so only a NUL byte may be refused.
    Require(update.Refusal.empty() != holdsNul, "a save is refused exactly when the file holds a NUL byte",
            [&] { return update.Refusal + "; " + old(); });
    Require(update.Refusal.empty() || update.Content.empty(), "a refused save makes no content");
    if (save.ThroughFile)
        CheckFileSave(save, update);
    if (!update.Refusal.empty())
        return 0;

    const std::string& content = update.Content;
    const auto saved = [&] { return "saved content " + Shown(content) + "; " + old(); };
    Require(content.size() <= ParameterFileMaxBytes, "a saved file is no larger than a parameter file may be");
    const TParameterSet loaded = ParseParameterContent(content);
    Require(loaded == save.Values, "the saved content loads as the values saved",
            [&] { return FileReference::FirstDifference(loaded, save.Values) + "; " + saved(); });
    const std::vector<FileReference::TLine> lines = FileReference::Lines(content);
    const TParameterSet reference = FileReference::Values(lines);
    Require(reference == save.Values, "the saved content reads as the values saved by the documented rules",
            [&] { return FileReference::FirstDifference(reference, save.Values) + "; " + saved(); });
    Require(FileReference::SavedText(lines) == OnOneLine(save.SavedText), "the Saved line holds the saved text", saved);
    Require(content.starts_with(FileReference::ByteOrderMark) == save.Old.starts_with(FileReference::ByteOrderMark),
            "a byte-order mark is kept, and none is added", saved);
    const std::string kept = KeptLinesDifference(FileReference::Lines(save.Old), lines);
    Require(kept.empty(), "every line but the keys written is kept", [&] { return kept + "; " + saved(); });

    const TParameterContentUpdate again = UpdateParameterContent(content, save.Values, save.SavedText);
    Require(again.Refusal.empty() && again.Content == content, "saving the same values again gives the same content",
            [&] { return "again " + Shown(again.Content) + again.Refusal + "; " + saved(); });
    return 0;
}
