#include "sim/SimControl.h"

#include "sim/SimNumbers.h"
#include "sim/SimServer.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int MaxFaultCount = 1'000'000;

constexpr const char* HelpText =
    "  fault NAME [COUNT]     the next COUNT replies (default 1) get fault NAME\n"
    "  probability NAME P     each reply gets fault NAME with probability P (0 to 1)\n"
    "  silent on|off          receive and log requests but answer none\n"
    "  unplug                 the line goes away: the terminal closes and the name is removed\n"
    "  replug                 a new terminal under the same name\n"
    "  text TEXT              fixed diagnostic text (D reply)\n"
    "  text auto              the diagnostic text changes now and then again\n"
    "  lock | unlock          lock or unlock the board as the password would\n"
    "  param-lock N           parameter lock value\n"
    "  delay MS               added before every reply (0 to 60000)\n"
    "  status                 name, device and the board's state in one line\n"
    "  quit                   stop the board and remove its name\n"
    "  help                   the commands in one line\n";

constexpr const char* HelpLine =
    "ok commands: fault NAME [COUNT], probability NAME P, silent on|off, unplug, replug, "
    "text TEXT|auto, lock, unlock, param-lock N, delay MS, status, quit, help; "
    "faults: no-reply, bad-checksum, missing-field, trailing-bytes, late-reply, split-reply, unplug";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    while (!(text = Trim(text)).empty()) {
        size_t end = 0;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

std::string Error(std::string_view message)
{
    return "error: " + std::string(message);
}

}  // namespace

const char* SimControlHelp()
{
    return HelpText;
}

TSimControlAnswer TSimControl::Execute(std::string_view line)
{
    const std::vector<std::string_view> words = Words(line);
    if (words.empty())
        return {};
    const std::string_view command = words[0];
    const size_t args = words.size() - 1;
    auto usage = [](const char* form) { return TSimControlAnswer{Error(std::string("usage: ") + form)}; };

    if (command == "fault") {
        if (args < 1 || args > 2)
            return usage("fault NAME [COUNT]");
        const std::optional<TSimFault> fault = SimFaultFromName(words[1]);
        if (!fault)
            return {Error("no fault named " + std::string(words[1]))};
        int count = 1;
        if (args == 2 && !ParseSimInteger(words[2], count, 1, MaxFaultCount))
            return {Error("COUNT must be a whole number from 1 to 1000000")};
        Server.InjectFault(*fault, count);
        return {"ok " + std::string(SimFaultName(*fault)) + " for the next " + std::to_string(count) +
                (count == 1 ? " reply" : " replies")};
    }
    if (command == "probability") {
        if (args != 2)
            return usage("probability NAME P");
        const std::optional<TSimFault> fault = SimFaultFromName(words[1]);
        if (!fault)
            return {Error("no fault named " + std::string(words[1]))};
        double p = 0;
        if (!ParseSimProbability(words[2], p))
            return {Error("P must be a number from 0 to 1")};
        Server.SetFaultProbability(*fault, p);
        return {"ok"};
    }
    if (command == "silent") {
        if (args != 1 || (words[1] != "on" && words[1] != "off"))
            return usage("silent on|off");
        Server.SetSilent(words[1] == "on");
        return {"ok"};
    }
    if (command == "unplug" && args == 0) {
        if (!Server.Unplug())
            return {Error("not plugged in")};
        return {"ok " + Server.Name() + " unplugged"};
    }
    if (command == "replug" && args == 0) {
        if (!Server.Replug())
            return {Error("cannot publish " + Server.LinkPath())};
        return {"ok " + Server.Name() + " -> " + Server.DevicePath()};
    }
    if (command == "text") {
        // The text is the rest of the line as typed, inner blanks kept.
        const std::string_view text = Trim(Trim(line).substr(command.size()));
        if (text.empty())
            return usage("text TEXT|auto");
        if (text == "auto")
            Server.ResumeDiagnosticTexts();
        else
            Server.SetDiagnosticText(std::string(text));
        return {"ok"};
    }
    if ((command == "lock" || command == "unlock") && args == 0) {
        Server.SetLocked(command == "lock");
        return {"ok"};
    }
    if (command == "param-lock") {
        int32_t value = 0;
        if (args != 1 || !ParseSimInteger(words[1], value))
            return usage("param-lock N (an integer)");
        Server.SetParamLock(value);
        return {"ok"};
    }
    if (command == "delay") {
        int value = 0;
        if (args != 1 || !ParseSimInteger(words[1], value, 0, SimMaxDelayMs))
            return usage("delay MS (0 to 60000)");
        Server.SetReplyDelay(value);
        return {"ok"};
    }
    if (command == "status" && args == 0)
        return {StatusLine()};
    if (command == "quit" && args == 0)
        return {"ok stopping", true};
    if (command == "help" && args == 0)
        return {HelpLine};
    // Echoed in part only, so that the answer stays a readable line; the cut falls between
    // two UTF-8 characters, never inside one.
    const std::string_view typed = Trim(line);
    std::string shown(typed);
    if (typed.size() > 60) {
        size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(typed[cut]) & 0xC0) == 0x80)
            --cut;
        shown = std::string(typed.substr(0, cut)) + "...";
    }
    return {Error("unknown command \"" + shown + "\"; type help")};
}

std::string TSimControl::StatusLine() const
{
    const TSimStatus s = Server.Status();
    const std::string device = Server.Plugged() ? Server.DevicePath() : "(unplugged)";
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  " %s param-lock=%d position=%d speed=%d power=%d current=%d voltage=%d bits=0x%X%s",
                  s.Unlocked ? "unlocked" : "locked", s.ParamLock, s.Position, s.MotorSpeed, s.ActualPower,
                  s.MotorCurrent, s.SupplyVoltage, s.StatusBits, s.Moving ? " moving" : "");
    return "ok " + Server.Name() + " -> " + device + numbers + " text=\"" + s.DiagnosticText + "\"";
}
