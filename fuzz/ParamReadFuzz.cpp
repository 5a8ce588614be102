// Loading a parameter file: whatever the bytes, each value is the one its first key in a
// "Parameters" section gives, or its default, as fuzz/ParameterFileReference reads them.
// Input: the file's content.

#include "fuzz/ParameterFileReference.h"
#include "fuzz/Require.h"
#include "parameterfile/ParameterFile.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::vector<FileReference::TLine> lines = FileReference::Lines(content);
    const TParameterSet loaded = ParseParameterContent(content);
    const TParameterSet expected = FileReference::Values(lines);
    Require(loaded == expected, "a load gives each key's first value in the section, else its default",
            [&] { return FileReference::FirstDifference(loaded, expected) + " in " + Shown(std::string(content)); });
    for (const FileReference::TLine& line : lines)
        if (line.Key)
            Require(ParseFileInteger(line.Value) == FileReference::Integer(line.Value),
                    "a value is a decimal or hexadecimal 32-bit integer with blanks around it",
                    [&] { return Shown(std::string(line.Value)); });
    return 0;
}
