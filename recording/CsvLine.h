#pragma once
// One line of comma-separated values as RFC 4180 quotes its fields, ended by a line feed.

#include <string>
#include <string_view>
#include <vector>

// field as it stands, or in double quotes (inner quotes doubled) when it holds a comma, a
// double quote, a line break or a blank at either end.
std::string CsvField(std::string_view field);

// The fields, each quoted as needed, joined by commas, with a line feed at the end.
std::string CsvLine(const std::vector<std::string>& fields);
