#include "parameterfile/FileReasons.h"
#include "parameterfile/IniLines.h"
#include "parameterfile/ParameterFile.h"
#include "protocol/Blanks.h"

#include <charconv>
#include <optional>

namespace {

constexpr std::string_view SectionName = "Parameters";
constexpr std::string_view SavedKey = "Saved";

// A value must stay on its own line, whatever the caller passed.
std::string SingleLine(std::string_view text)
{
    std::string result;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127)
            result += c;
    return result;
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

TParameterSet ParseParameterContent(std::string_view content)
{
    TParameterSet values = ParameterFileDefaults();
    std::array<bool, TParameterSet::Count> seen {};
    bool inSection = false;
    for (const TIniLine& line : ReadIniText(content).Lines) {
        if (line.Kind == TIniLineKind::Section)
            inSection = SameIniName(line.Name, SectionName);
        if (!inSection || line.Kind != TIniLineKind::Key)
            continue;
        for (size_t k = 0; k < ParameterTable.size(); ++k) {
            if (seen[k] || !SameIniName(line.Name, ParameterTable[k].Key))
                continue;
            seen[k] = true;
            if (const std::optional<int32_t> value = ParseFileInteger(line.Value))
                values.*ParameterTable[k].Field = *value;
        }
    }
    return values;
}

bool HasParameterSection(std::string_view content)
{
    for (const TIniLine& line : ReadIniText(content).Lines)
        if (line.Kind == TIniLineKind::Section && SameIniName(line.Name, SectionName))
            return true;
    return false;
}

TParameterContentUpdate UpdateParameterContent(std::string_view content, const TParameterSet& values,
                                               std::string_view savedText)
{
    if (content.size() > ParameterFileMaxBytes)
        return {{}, TooLargeReason()};
    // Text files hold no NUL; a file that does is binary or UTF-16, and other programs
    // would read the added lines differently.
    if (content.find('\0') != std::string_view::npos)
        return {{}, "it holds NUL bytes, so it is no 8-bit text file (perhaps binary or UTF-16)"};

    std::vector<std::pair<std::string_view, std::string>> pairs;
    pairs.emplace_back(SavedKey, SingleLine(savedText));
    for (const TParameterInfo& key : ParameterTable)
        pairs.emplace_back(key.Key, std::to_string(values.*key.Field));
    auto lineOf = [](const std::pair<std::string_view, std::string>& pair) {
        return std::string(pair.first) + "=" + pair.second;
    };

    const TIniText text = ReadIniText(content);
    const std::vector<TIniLine>& lines = text.Lines;
    // New lines follow the file's own line ends; a new file gets CR LF.
    const std::string_view newline = lines.empty() || lines.front().Ending.empty() ? "\r\n" : lines.front().Ending;

    // Keys already in a "Parameters" section keep their place; missing keys follow the
    // last key (or the header) of the first such section.
    std::vector<std::optional<size_t>> replaced(lines.size());
    std::vector<bool> found(pairs.size(), false);
    std::optional<size_t> insertAfter;
    bool inSection = false;
    bool firstSectionDone = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].Kind == TIniLineKind::Section) {
            firstSectionDone = firstSectionDone || (inSection && insertAfter);
            inSection = SameIniName(lines[i].Name, SectionName);
            if (inSection && !insertAfter)
                insertAfter = i;
            continue;
        }
        if (!inSection || lines[i].Kind != TIniLineKind::Key)
            continue;
        if (!firstSectionDone)
            insertAfter = i;
        for (size_t k = 0; k < pairs.size(); ++k) {
            if (SameIniName(lines[i].Name, pairs[k].first)) {
                replaced[i] = k;
                found[k] = true;
            }
        }
    }

    std::string added;
    if (!insertAfter)
        added.append("[").append(SectionName).append("]").append(newline);
    for (size_t k = 0; k < pairs.size(); ++k)
        if (!found[k])
            added.append(lineOf(pairs[k])).append(newline);

    std::string result(text.Prefix);
    result.reserve(content.size() + added.size());
    const size_t insertAt = insertAfter ? *insertAfter + 1 : lines.size();
    for (size_t i = 0; i <= lines.size(); ++i) {
        if (i == insertAt && !added.empty()) {
            // The line before the added ones needs its line end, or they would join it.
            if (i > 0 && lines[i - 1].Ending.empty())
                result.append(newline);
            result.append(added);
        }
        if (i == lines.size())
            break;
        if (replaced[i])
            result.append(lineOf(pairs[*replaced[i]]));
        else
            result.append(lines[i].Text);
        result.append(lines[i].Ending);
    }

    if (result.size() > ParameterFileMaxBytes)
        return {{}, "the saved file would be larger than 1 MiB, which no parameter file is"};
    // The line reading above is the reader's own, so this holds by construction; it is
    // checked all the same, as a file that loads other values than were saved is the one
    // failure a save must never report as success.
    if (ParseParameterContent(result) != values)
        return {{}, "its lines cannot be kept in a form that reads back as saved"};
    return {std::move(result), {}};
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
