/*
 * Reads one control line, splits it into words and looks the first word up in a fixed command
 * table. It checks how many words follow against that row's bounds and then runs the row's handler
 * against the server. The same table also gives the long help (SimControlHelp) and the one-line
 * help (RunHelp). A handler checks its words and answers "error: ..." without touching the server,
 * or calls one server setter and answers "ok ...". Only quit sets Quit in the answer, and stopping
 * is left to the caller.
 */
#include "sim/SimControl.h"

#include "protocol/Blanks.h"
#include "sim/SimNumbers.h"
#include "sim/SimServer.h"

#include <array>
#include <climits>
#include <cstdio>
#include <vector>

namespace {

// Upper bound for COUNT in the fault command; RunFault's error text spells out 1000000, so the two
// must change together.
constexpr int MaxFaultCount = 1'000'000;

// One control line taken apart: the words after the command, and the rest of the line as
// typed after the command, inner blanks kept.
struct TControlArgs {
    // The words after the command name, which is not included; for "text  a  b " they are {"a",
    // "b"}.
    std::vector<std::string_view> Words;
    // Everything after the name, trimmed at both ends but with inner blanks kept; for "text  a  b
    // " it is "a  b".
    std::string_view Rest;
};

using TControlRun = TSimControlAnswer (*)(TSimServer& server, const TControlArgs& args);

// One row of the dispatch table that Execute searches by exact, case-sensitive name.
struct TControlCommand {
    const char* Name;
    // Execute checks these bounds before Run, so a handler with MinArgs of 1 may read Words[0]
    // without checking.
    int MinArgs, MaxArgs;  // how many words may follow the name
    // Rows with a null Usage all take no words, so "quit now" is answered as an unknown command
    // rather than with a usage line.
    const char* Usage;     // the answer's form when they do not fit; null: an unknown command
    const char* Synopsis;  // for the one-line help
    const char* Help;      // its lines of the long help (none for a command another line covers)
    TControlRun Run;
};

// Every failure answer starts with "error: ", which marks it apart from the "ok" answers.
std::string Error(std::string_view message)
{
    return "error: " + std::string(message);
}

TSimControlAnswer Usage(const char* form)
{
    return {Error(std::string("usage: ") + form)};
}

// The second word is optional, so count stays 1 unless it is given; "fault NAME 3" answers "...
// for the next 3 replies", and a count of 1 uses the singular "reply".
TSimControlAnswer RunFault(TSimServer& server, const TControlArgs& args)
{
    const std::optional<TSimFault> fault = SimFaultFromName(args.Words[0]);
    if (!fault)
        return {Error("no fault named " + std::string(args.Words[0]))};
    int count = 1;
    // The whole word must be a decimal from 1 to MaxFaultCount, so "0", "2x" and "-1" are all
    // refused before the server is touched.
    if (args.Words.size() == 2 && !ParseSimInteger(args.Words[1], count, 1, MaxFaultCount))
        return {Error("COUNT must be a whole number from 1 to 1000000")};
    server.InjectFault(*fault, count);
    return {"ok " + std::string(SimFaultName(*fault)) + " for the next " + std::to_string(count) +
            (count == 1 ? " reply" : " replies")};
}

TSimControlAnswer RunProbability(TSimServer& server, const TControlArgs& args)
{
    // The row for this command asks for exactly two words, so Words[1] always exists here.
    const std::optional<TSimFault> fault = SimFaultFromName(args.Words[0]);
    if (!fault)
        return {Error("no fault named " + std::string(args.Words[0]))};
    double p = 0;
    if (!ParseSimProbability(args.Words[1], p))
        return {Error("P must be a number from 0 to 1")};
    server.SetFaultProbability(*fault, p);
    return {"ok"};
}

TSimControlAnswer RunSilent(TSimServer& server, const TControlArgs& args)
{
    // Only exact lowercase "on" or "off" is accepted; anything else gets the usage line and leaves
    // the server as it was.
    if (args.Words[0] != "on" && args.Words[0] != "off")
        return Usage("silent on|off");
    server.SetSilent(args.Words[0] == "on");
    return {"ok"};
}

TSimControlAnswer RunUnplug(TSimServer& server, const TControlArgs&)
{
    // A false from Unplug is reported as "not plugged in", and nothing else changes.
    if (!server.Unplug())
        return {Error("not plugged in")};
    return {"ok " + server.Name() + " unplugged"};
}

TSimControlAnswer RunReplug(TSimServer& server, const TControlArgs&)
{
    // A false from Replug is reported with the link path that could not be published.
    if (!server.Replug())
        return {Error("cannot publish " + server.LinkPath())};
    return {"ok " + server.Name() + " -> " + server.DevicePath()};
}

TSimControlAnswer RunText(TSimServer& server, const TControlArgs& args)
{
    // Compares Rest, not Words, so the text keeps its inner blanks; only the exact word "auto"
    // resumes the changing texts, and "auto x" becomes a fixed text.
    if (args.Rest == "auto")
        server.ResumeDiagnosticTexts();
    else
        server.SetDiagnosticText(std::string(args.Rest));
    return {"ok"};
}

TSimControlAnswer RunLock(TSimServer& server, const TControlArgs&)
{
    server.SetLocked(true);
    return {"ok"};
}

TSimControlAnswer RunUnlock(TSimServer& server, const TControlArgs&)
{
    server.SetLocked(false);
    return {"ok"};
}

TSimControlAnswer RunParamLock(TSimServer& server, const TControlArgs& args)
{
    int32_t value = 0;
    // Any int32 is accepted, negatives included; a word that is not a whole decimal gets the usage
    // line.
    if (!ParseSimInteger(args.Words[0], value))
        return Usage("param-lock N (an integer)");
    server.SetParamLock(value);
    return {"ok"};
}

TSimControlAnswer RunDelay(TSimServer& server, const TControlArgs& args)
{
    int value = 0;
    // Limited to 0 through SimMaxDelayMs; the usage text repeats 60000 and must stay in step with
    // it.
    if (!ParseSimInteger(args.Words[0], value, 0, SimMaxDelayMs))
        return Usage("delay MS (0 to 60000)");
    server.SetReplyDelay(value);
    return {"ok"};
}

// The diagnostic text as the status line shows it: a control character (which the board
// may send) written as an escape, so that the answer stays one harmless line.
std::string ShownText(std::string_view text)
{
    std::string shown;
    char escaped[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Past the end, next is 0, so a lone 0xC2 as the last byte fails the range test and is
        // copied unchanged.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", next);
            shown += escaped;
            // Skips the second byte of the two-byte C1 sequence, which the escape already covers.
            ++i;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

TSimControlAnswer RunCountPolls(TSimServer& server, const TControlArgs& args)
{
    if (args.Words[0] != "on" && args.Words[0] != "off")
        return Usage("count-polls on|off");
    server.SetCountPolls(args.Words[0] == "on");
    return {"ok"};
}

// Name, device and the board's state in one line.
TSimControlAnswer RunStatus(TSimServer& server, const TControlArgs&)
{
    const TSimStatus s = server.Status();
    // Whether the server is plugged in decides between its device path and the word "(unplugged)".
    const std::string device = server.Plugged() ? server.DevicePath() : "(unplugged)";
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  " %s param-lock=%d position=%d speed=%d power=%d current=%d voltage=%d bits=0x%X%s",
                  s.Live.Unlocked ? "unlocked" : "locked", s.Live.ParamLock, s.Live.Position, s.Live.MotorSpeed,
                  s.Live.ActualPower, s.Live.MotorCurrent, s.Live.SupplyVoltage, s.Live.StatusBits,
                  s.Moving ? " moving" : "");
    return {"ok " + server.Name() + " -> " + device + numbers + " text=\"" + ShownText(s.DiagnosticText) + "\""};
}

TSimControlAnswer RunQuit(TSimServer&, const TControlArgs&)
{
    // Only answers; Quit set to true tells the caller to stop the board.
    return {"ok stopping", true};
}

// Declared ahead of the table because the table names RunHelp and RunHelp reads the table.
TSimControlAnswer RunHelp(TSimServer&, const TControlArgs&);

// The order of the rows is the order of both helps. The array size must match the number of rows.
// "unlock" has an empty Help because the "lock" line covers both commands. The "text" row allows
// up to INT_MAX words, so a text may have any number of words.
const std::array<TControlCommand, 14> Commands = {{
    {"fault", 1, 2, "fault NAME [COUNT]", "fault NAME [COUNT]",
     "  fault NAME [COUNT]     the next COUNT replies (default 1) get fault NAME\n", RunFault},
    {"probability", 2, 2, "probability NAME P", "probability NAME P",
     "  probability NAME P     each reply gets fault NAME with probability P (0 to 1)\n", RunProbability},
    {"silent", 1, 1, "silent on|off", "silent on|off",
     "  silent on|off          receive and log requests but answer none\n", RunSilent},
    {"unplug", 0, 0, nullptr, "unplug",
     "  unplug                 the line goes away: the terminal closes and the name is removed\n", RunUnplug},
    {"replug", 0, 0, nullptr, "replug",
     "  replug                 a new terminal under the same name\n", RunReplug},
    {"text", 1, INT_MAX, "text TEXT|auto", "text TEXT|auto",
     "  text TEXT              fixed diagnostic text (D reply)\n"
     "  text auto              the diagnostic text changes now and then again\n", RunText},
    {"lock", 0, 0, nullptr, "lock",
     "  lock | unlock          lock or unlock the board as the password would\n", RunLock},
    {"unlock", 0, 0, nullptr, "unlock", "", RunUnlock},
    {"param-lock", 1, 1, "param-lock N (an integer)", "param-lock N",
     "  param-lock N           parameter lock value\n", RunParamLock},
    {"count-polls", 1, 1, "count-polls on|off", "count-polls on|off",
     "  count-polls on|off     the status reply's last field counts the status requests\n", RunCountPolls},
    {"delay", 1, 1, "delay MS (0 to 60000)", "delay MS",
     "  delay MS               added before every reply (0 to 60000)\n", RunDelay},
    {"status", 0, 0, nullptr, "status",
     "  status                 name, device and the board's state in one line\n", RunStatus},
    {"quit", 0, 0, nullptr, "quit",
     "  quit                   stop the board and remove its name\n", RunQuit},
    {"help", 0, 0, nullptr, "help",
     "  help                   the commands in one line\n", RunHelp},
}};

// Every command and every fault in one answer line.
TSimControlAnswer RunHelp(TSimServer&, const TControlArgs&)
{
    std::string line = "ok commands: ";
    for (const TControlCommand& command : Commands)
        line += std::string(&command == &Commands.front() ? "" : ", ") + command.Synopsis;
    line += "; faults: ";
    // Walks the faults by number from 0 to SimFaultCount - 1, so the help lists every fault the
    // enum has, in its order.
    for (int i = 0; i < SimFaultCount; ++i)
        line += std::string(i == 0 ? "" : ", ") + SimFaultName(static_cast<TSimFault>(i));
    return {line};
}

// Splits on runs of IsBlank characters. The views point into the caller's text, so that text must
// outlive the words.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    while (!(text = TrimBlanks(text)).empty()) {
        size_t end = 0;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

// Echoed in part only, so that the answer stays a readable line; the cut falls between
// two UTF-8 characters, never inside one.
TSimControlAnswer Unknown(std::string_view line)
{
    // Keeps at most 60 bytes. When byte 60 is a UTF-8 continuation byte (10xxxxxx), the cut moves
    // back to that character's lead byte: a two-byte character starting at 59 leaves 59 bytes plus
    // "...". Indexing typed[60] is valid because the size is above 60 here.
    const std::string_view typed = TrimBlanks(line);
    std::string shown(typed);
    if (typed.size() > 60) {
        size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(typed[cut]) & 0xC0) == 0x80)
            --cut;
        shown = std::string(typed.substr(0, cut)) + "...";
    }
    return {Error("unknown command \"" + shown + "\"; type help")};
}

}  // namespace

const std::string& SimControlHelp()
{
    // A function-local static, so the text is built from the Help fields once, on the first call.
    static const std::string text = [] {
        std::string help;
        for (const TControlCommand& command : Commands)
            help += command.Help;
        return help;
    }();
    return text;
}

TSimControlAnswer TSimControl::Execute(std::string_view line)
{
    std::vector<std::string_view> words = Words(line);
    // An empty or blank-only line gives an empty answer text, which tells it apart from both "ok"
    // and "error:".
    if (words.empty())
        return {};
    const std::string_view name = words.front();
    words.erase(words.begin());
    const int count = static_cast<int>(words.size());
    for (const TControlCommand& command : Commands) {
        if (name != command.Name)
            continue;
        if (count < command.MinArgs || count > command.MaxArgs)
            return command.Usage ? Usage(command.Usage) : Unknown(line);
        // The name is the first word of the trimmed line, so dropping name.size() characters
        // removes exactly it; the second trim removes the blanks between the name and its first
        // argument.
        const std::string_view rest = TrimBlanks(TrimBlanks(line).substr(name.size()));
        return command.Run(Server, {std::move(words), rest});
    }
    // No row has this name, so the typed line is answered as unknown, partly echoed.
    return Unknown(line);
}
