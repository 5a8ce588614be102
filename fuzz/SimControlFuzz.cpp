// The virtual board's control channel: lines as a user or a script types them.
//
// Input: control lines separated by line feeds, carried out in order on one board that
// is not serving, so unplug and replug answer errors and nothing touches a terminal.

#include "fuzz/Reference.h"
#include "fuzz/Require.h"
#include "sim/SimControl.h"
#include "sim/SimServer.h"

#include <string>
#include <string_view>

namespace {

constexpr size_t MaxLines = 32;

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSimServer server;
    TSimControl control(server);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (size_t n = 0; n < MaxLines && !rest.empty(); ++n) {
        const size_t eol = rest.find('\n');
        const std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);

        const TSimControlAnswer answer = control.Execute(line);
        const auto context = [&] { return Shown(std::string(line)) + " -> " + Shown(answer.Text); };
        Require(answer.Text.empty() == IsBlankLine(line), "every command line gets an answer, a blank one none", context);
        if (answer.Text.empty())
            continue;
        Require(answer.Text.rfind("ok", 0) == 0 || answer.Text.rfind("error: ", 0) == 0,
                "an answer begins with ok or error:", context);
        Require(answer.Text.find('\n') == std::string::npos, "an answer is one line", context);
        if (Reference::IsUtf8(line))
            Require(Reference::IsUtf8(answer.Text), "UTF-8 typed gives UTF-8 answered", context);
        Require(!answer.Quit || answer.Text.rfind("ok", 0) == 0, "only an accepted quit stops the board", context);
        // The status line shows the diagnostic text; it must stay one line whatever was set.
        const TSimControlAnswer status = control.Execute("status");
        Require(status.Text.rfind("ok ", 0) == 0 && status.Text.find('\n') == std::string::npos,
                "the status line is one line", [&] { return Shown(status.Text); });
        Require(Reference::IsUtf8(status.Text), "the status line is UTF-8", [&] { return Shown(status.Text); });
    }
    return 0;
}
