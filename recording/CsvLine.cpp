/*
 * Quotes single fields as needed and joins them into one line, with CsvLine running each field
 * through CsvField.
 */
#include "recording/CsvLine.h"

std::string CsvField(std::string_view field)
{
    const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos
        || (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted)
        return std::string(field);
    std::string text = "\"";
    for (const char c : field) {
        // Each inner quote is doubled, so a"b becomes "a""b".
        if (c == '"')
            text += '"';
        text += c;
    }
    return text + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += CsvField(fields[i]);
    }
    return line + "\n";
}
