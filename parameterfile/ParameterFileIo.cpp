#include "parameterfile/ParameterFile.h"

#include "protocol/Blanks.h"

// Values are bytes of the file's 8-bit code page; no character conversion is wanted.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* SectionName = "Parameters";
constexpr const char* SavedKey = "Saved";

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y))
            return false;
    }
    return true;
}

}  // namespace

std::optional<int32_t> ParseFileInteger(std::string_view text)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    // from_chars would accept a second sign or skip nothing else; digits only from here.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (magnitude > (negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1))
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}

TParameterSet ReadParameterFile(const std::string& path)
{
    TParameterSet values = ParameterFileDefaults();

    // CSimpleIniA is SimpleIni's case-insensitive store (CSimpleIniCaseA matches case).
    CSimpleIniA ini;
    if (ini.LoadFile(path.c_str()) < 0)
        return values;
    for (const TParameterInfo& key : ParameterTable) {
        const char* text = ini.GetValue(SectionName, key.Key, nullptr);
        if (!text)
            continue;
        if (const std::optional<int32_t> value = ParseFileInteger(text))
            values.*key.Field = *value;
    }
    return values;
}

namespace {

struct TLine {
    std::string Text;    // without its line end
    std::string Ending;  // "\r\n", "\n" or empty for a last line without one
};

std::vector<TLine> SplitLines(const std::string& content)
{
    std::vector<TLine> lines;
    size_t start = 0;
    while (start < content.size()) {
        const size_t newline = content.find('\n', start);
        if (newline == std::string::npos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        const bool crlf = newline > start && content[newline - 1] == '\r';
        const size_t textEnd = crlf ? newline - 1 : newline;
        lines.push_back({content.substr(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = newline + 1;
    }
    return lines;
}

// The section name of a header line "[name]", or nothing.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return TrimBlanks(line.substr(1, close - 1));
}

// The key of a "key=value" line, or nothing for comments, blank and other lines.
std::optional<std::string_view> KeyOf(std::string_view line)
{
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' || trimmed.front() == '[')
        return std::nullopt;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return TrimBlanks(line.substr(0, equals));
}

// A value must stay on its own line, whatever the caller passed.
std::string SingleLine(const std::string& text)
{
    std::string result;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127)
            result += c;
    return result;
}

// Applies the sixteen key=value pairs to the file's lines: keys already in a "Parameters"
// section keep their place, missing keys follow the section's last key, and a missing
// section is added at the end; every other line is left exactly as it was.
std::string UpdatedContent(const std::string& content, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<TLine> lines = SplitLines(content);
    // New lines follow the file's own line ends; a new file gets CR LF.
    const std::string newline = lines.empty() || lines.front().Ending != "\n" ? "\r\n" : "\n";

    std::vector<bool> found(pairs.size(), false);
    bool inSection = false;
    std::optional<size_t> insertAfter;  // last key line (or header) of the first section
    bool firstSectionDone = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const auto section = SectionOf(lines[i].Text)) {
            if (inSection)
                firstSectionDone = true;
            inSection = EqualsNoCase(*section, SectionName);
            if (inSection && !insertAfter)
                insertAfter = i;
            continue;
        }
        if (!inSection)
            continue;
        const auto key = KeyOf(lines[i].Text);
        if (!key)
            continue;
        if (!firstSectionDone)
            insertAfter = i;
        for (size_t k = 0; k < pairs.size(); ++k) {
            if (EqualsNoCase(*key, pairs[k].first)) {
                lines[i].Text = pairs[k].first + "=" + pairs[k].second;
                found[k] = true;
            }
        }
    }

    std::vector<TLine> added;
    if (!insertAfter)
        added.push_back({std::string("[") + SectionName + "]", newline});
    for (size_t k = 0; k < pairs.size(); ++k)
        if (!found[k])
            added.push_back({pairs[k].first + "=" + pairs[k].second, newline});

    size_t position = insertAfter ? *insertAfter + 1 : lines.size();
    if (!added.empty() && position > 0 && lines[position - 1].Ending.empty())
        lines[position - 1].Ending = newline;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(position), added.begin(), added.end());

    std::string result;
    for (const TLine& line : lines)
        result += line.Text + line.Ending;
    return result;
}

// The file a write to path really changes: symbolic links are followed, so that a link
// keeps pointing at the updated file instead of being replaced by one.
std::optional<std::string> WriteTarget(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0)
            return errno == ENOENT ? std::optional<std::string>(current) : std::nullopt;
        if (!S_ISLNK(info.st_mode))
            return current;
        std::array<char, PATH_MAX> buffer{};
        const ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (length < 0)
            return std::nullopt;
        std::string target(buffer.data(), static_cast<size_t>(length));
        if (!target.empty() && target.front() != '/') {
            const size_t slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = target;
    }
    return std::nullopt;
}

bool ReadWhole(int fd, std::string& content)
{
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        content.append(buffer.data(), static_cast<size_t>(count));
    }
}

bool WriteWhole(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t count = write(fd, content.data(), content.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        content.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

// Creates an empty, exclusive temporary file beside target; the process umask applies.
int CreateTemporary(const std::string& target, std::string& name)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        name = folder + "." + base + "." + suffix + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void SyncFolder(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

// The whole new content goes to a temporary file that replaces the old one by rename, so
// that a crash leaves either the old or the new file; SimpleIni's own writer would
// re-flow the untouched lines, hence the small line editor above.
bool WriteParameterFile(const std::string& path, const TParameterSet& values, const std::string& savedText)
{
    const std::optional<std::string> target = WriteTarget(path);
    if (!target)
        return false;

    std::string content;
    struct stat info {};
    const bool exists = stat(target->c_str(), &info) == 0;
    if (exists) {
        // No write bit at all means read-only for everyone, root included; access()
        // answers for this user, since the rename would otherwise bypass the file's mode.
        if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            access(target->c_str(), W_OK) != 0)
            return false;
        const int fd = open(target->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool read = ReadWhole(fd, content);
        close(fd);
        if (!read)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.emplace_back(SavedKey, SingleLine(savedText));
    for (const TParameterInfo& key : ParameterTable)
        pairs.emplace_back(key.Key, std::to_string(values.*key.Field));
    const std::string updated = UpdatedContent(content, pairs);

    std::string temporary;
    const int fd = CreateTemporary(*target, temporary);
    if (fd < 0)
        return false;
    bool ok = true;
    if (exists) {
        ok = fchmod(fd, info.st_mode & 07777) == 0;
        // Keeps the owner when we may (as root); otherwise the file becomes ours.
        if (ok && fchown(fd, info.st_uid, info.st_gid) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    }
    ok = ok && WriteWhole(fd, updated) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target->c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(*target);
    return true;
}

std::string LocalSavedText(std::time_t time)
{
    std::tm local {};
    if (!localtime_r(&time, &local))
        return {};
    char date[128] = {};
    std::strftime(date, sizeof date, "%x", &local);
    std::string text = date;
    if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0) {
        char clock[128] = {};
        std::strftime(clock, sizeof clock, "%X", &local);
        text += std::string(" ") + clock;
    }
    return text;
}
