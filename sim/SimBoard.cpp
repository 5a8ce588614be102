/*
 * Simulates the board that the console talks to. Handle first advances simulated time, then
 * answers one frame by its lead letter. Some letters read the status, counters, parameters or
 * texts, while others move the motor, write the parameters or change the lock state. TSimMotor
 * holds the motion and its counters. A diagnostic text either stays fixed or changes at random
 * intervals, and it is overridden whenever the motor reports why it stopped.
 */
#include "sim/SimBoard.h"

#include "protocol/Codec.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Bits of the hex field of an O (status poll) frame.
constexpr uint32_t JogFwdBit = 0x01, JogRevBit = 0x02;
constexpr uint32_t MoveFwdBit = 0x10, MoveMidBit = 0x20, MoveRevBit = 0x40, StopBit = 0x80;

// Jogging stops when the console stops saying the button is held.
constexpr auto JogHoldTimeout = std::chrono::milliseconds(500);

// A text must leave room in a 100-byte read for its lead character, its last character,
// the checksum and the carriage return.
constexpr size_t MaxTextBytes = 90;

// Starting values of a board that has seen some use.
constexpr int32_t PowerOnCountBase = 42;
constexpr int32_t PowerOnSecondsBase = 183'600;
constexpr int32_t MotorOnCountBase = 1'517;
constexpr int32_t MotorOnSecondsBase = 36'120;
constexpr int32_t CurrentFaultBase = 2;
constexpr int32_t RelayFwdBase = 760;
constexpr int32_t RelayRevBase = 757;
constexpr int32_t PowerFailBase = 3;

// Entry 0 is shown at start, and later texts are drawn from all eight at random.
const std::array<const char*, 8> DiagnosticTexts = {
    "System OK",
    "Ready",
    "Supply voltage OK",
    "Encoder calibrated",
    "Warning: heatsink warm",
    "Error 3: encoder signal lost",
    "Error 7: relay contact worn",
    "Error 12: supply voltage dip",
};

// Line bytes of a text given as UTF-8, short enough to send. A carriage return would end
// the frame; every other control character is sent, as a faulty board might.
std::string LineText(std::string_view text)
{
    std::string bytes = Utf8ToCp1252(text);
    std::erase(bytes, '\r');
    if (bytes.size() > MaxTextBytes)
        bytes.resize(MaxTextBytes);
    return bytes;
}

void AppendField(std::string& out, int64_t value)
{
    // 24 bytes hold any int64 in decimal, so to_chars cannot run out of room. Every field ends
    // with a comma, including the last.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    out += ',';
}

}  // namespace

// The diagnostic random generator is seeded from the same seed mixed with a constant, so it does
// not repeat the motor's sequence. The board starts unlocked unless Locked is set.
TSimBoard::TSimBoard(const TSimOptions& options, Clock::time_point now)
    : Options(options),
      Parameters(options.Parameters),
      Password(options.Password),
      Unlocked(!options.Locked),
      ParamLock(options.ParamLock),
      CountPolls(options.CountPolls),
      ProductName(LineText(options.ProductName)),
      FirmwareVersion(LineText(options.FirmwareVersion)),
      Motor(options.Seed),
      Random(options.Seed ^ 0x5eed5eedu),
      Last(now),
      LastJogPoll(now)
{
    SetTimeScale(options.TimeScale);
    DiagnosticText = DiagnosticTexts[0];
    // The first random text comes after 10 simulated seconds.
    NextDiagnosticAt = 10;
}

void TSimBoard::SetDiagnosticText(std::string_view text)
{
    // The fixed text stays until ResumeDiagnosticTexts, except that a motor stop reason still
    // replaces it.
    DiagnosticText = LineText(text);
    DiagnosticFixed = true;
}

void TSimBoard::ResumeDiagnosticTexts()
{
    DiagnosticFixed = false;
    // Making the next text due at the current time lets the next Advance pick one at once.
    NextDiagnosticAt = SimSeconds;
}

void TSimBoard::NextDiagnosticText()
{
    std::uniform_int_distribution<size_t> pick(0, DiagnosticTexts.size() - 1);
    std::uniform_real_distribution<double> gap(8.0, 20.0);
    DiagnosticText = DiagnosticTexts[pick(Random)];
    NextDiagnosticAt = SimSeconds + gap(Random);
}

void TSimBoard::Advance(Clock::time_point now)
{
    if (now <= Last)
        return;
    // Real time is scaled, so 0.5 s of real time at a TimeScale of 4 adds 2 simulated seconds. A
    // clock that stands still or goes back changes nothing, and Last is never moved back.
    const double dt = std::chrono::duration<double>(now - Last).count() * TimeScale;
    Last = now;
    SimSeconds += dt;
    Motor.Advance(Parameters, dt);
    // Compared in real time, not scaled time: a jog ends once more than 500 ms pass with no poll
    // holding it.
    if (Motor.Jogging() && now - LastJogPoll > JogHoldTimeout)
        Motor.Stop();
    if (Motor.LastStopReason) {
        // A stop the motor decided on itself shows at once, whatever text was fixed.
        DiagnosticText = Motor.LastStopReason;
        Motor.LastStopReason = nullptr;
        // The reason stays for 20 simulated seconds. If the text was fixed, it stays for good,
        // since rotation remains off.
        NextDiagnosticAt = SimSeconds + 20;
    } else if (!DiagnosticFixed && SimSeconds >= NextDiagnosticAt) {
        NextDiagnosticText();
    }
}

std::optional<std::string> TSimBoard::Handle(std::string_view frame, Clock::time_point now)
{
    Advance(now);
    const size_t cr = frame.find('\r');
    if (cr == std::string_view::npos || !IsValidFrame(frame))
        return std::nullopt;
    // The body drops the four bytes before the CR, and rest is the body after its lead letter.
    const std::string_view body = frame.substr(0, cr - 4);
    const std::string_view rest = body.substr(1);
    // Letters that take no argument give no reply when extra characters follow, and neither do
    // unknown letters.
    switch (body[0]) {
    case 'O':
        return StatusReply(rest, now);
    case 'C':
        if (rest.empty())
            return CountersReply();
        break;
    case 'D':
        if (rest.empty())
            return "D" + DiagnosticText + ",";
        break;
    case 'R':
        if (rest.empty())
            return ParametersReply();
        break;
    case 'S':
        return WriteParameters(rest);
    case 'E':
        // Each E frame sets the lock again, so a wrong password locks an unlocked board. An empty
        // stored password never unlocks it.
        Unlocked = !Password.empty() && rest == Password;
        return std::string(Unlocked ? "E1" : "E0");
    case 'P':
        return ChangePassword(rest);
    case 'Z':
        if (rest.empty()) {
            Motor.ResetPosition();
            return std::string("Z1");
        }
        break;
    case 'M':
        if (rest.empty())
            return "M" + ProductName + ",";
        break;
    case 'F':
        if (rest.empty())
            return "F" + FirmwareVersion + ",";
        break;
    case 'Q':
        // The console is leaving: nothing may keep running on a held button, and the
        // next session has to present the password again.
        if (rest == "9999") {
            if (Motor.Jogging())
                Motor.Stop();
            Unlocked = false;
            return std::string("Q1");
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::string TSimBoard::StatusReply(std::string_view bitsText, Clock::time_point now)
{
    // One trailing space is removed before the hex is parsed.
    if (!bitsText.empty() && bitsText.back() == ' ')
        bitsText.remove_suffix(1);
    const uint32_t bits = ParseHexField(bitsText);
    // The stop bit works in any mode and wins over everything else. Move bits act only when Mode
    // is 1, in the order forward, middle, reverse.
    const bool semiAuto = Parameters.Mode == 1;
    if (bits & StopBit) {
        Motor.Stop();
    } else if (semiAuto && (bits & MoveFwdBit)) {
        Motor.MoveTo(Parameters, Parameters.PosFW, TSimMotor::CommandFwdLamp);
    } else if (semiAuto && (bits & MoveMidBit)) {
        if (Parameters.MiddleBehaviour == 0)
            Motor.Stop();
        else
            Motor.MoveTo(Parameters, Parameters.PosMID, TSimMotor::CommandMidLamp);
    } else if (semiAuto && (bits & MoveRevBit)) {
        Motor.MoveTo(Parameters, Parameters.PosREV, TSimMotor::CommandRevLamp);
    }

    const uint32_t jog = bits & (JogFwdBit | JogRevBit);
    // Exactly one jog bit must be set. With bits 0x03, jog is 3, which matches neither, so a
    // running jog is stopped.
    if (jog == JogFwdBit || jog == JogRevBit) {
        LastJogPoll = now;
        Motor.Jog(Parameters, jog == JogFwdBit ? 1 : -1);
    } else if (Motor.Jogging()) {
        Motor.Stop();  // released (or both held, which means nothing)
    }

    TLiveStatus live = LiveStatus();
    ++PollsHandled;
    // Only the reported field carries the poll count. The ParamLock that WriteParameters checks is
    // unchanged.
    if (CountPolls)
        live.ParamLock = PollsHandled;
    std::string reply = "O";
    AppendField(reply, live.SupplyVoltage);
    AppendField(reply, live.MotorCurrent);
    AppendField(reply, live.MotorSpeed);
    AppendField(reply, live.ActualPower);
    AppendField(reply, live.Position);
    // Status bits are sent in hex, and every other field in decimal.
    reply += FormatHex(live.StatusBits);
    reply += ',';
    AppendField(reply, live.Unlocked ? 1 : 0);
    AppendField(reply, live.ParamLock);
    return reply;
}

std::string TSimBoard::CountersReply() const
{
    std::string reply = "C";
    AppendField(reply, PowerOnCountBase);
    // The cast drops any fraction of a second.
    AppendField(reply, PowerOnSecondsBase + static_cast<int64_t>(SimSeconds));
    AppendField(reply, MotorOnCountBase + Motor.MotorOnCount);
    AppendField(reply, MotorOnSecondsBase + static_cast<int64_t>(Motor.MotorOnSeconds));
    AppendField(reply, CurrentFaultBase + Motor.CurrentFaultCount);
    AppendField(reply, RelayFwdBase + Motor.RelayFwdStrokes);
    AppendField(reply, RelayRevBase + Motor.RelayRevStrokes);
    AppendField(reply, PowerFailBase);
    return reply;
}

std::string TSimBoard::ParametersReply() const
{
    std::string reply = "R";
    for (int i = 0; i < TParameterSet::Count; ++i)
        AppendField(reply, Parameters[i]);
    return reply;
}

std::string TSimBoard::WriteParameters(std::string_view fields)
{
    // Writing needs an unlocked board and a ParamLock of 0.
    if (!Unlocked || ParamLock != 0)
        return "S0";
    TParameterSet incoming;
    // Exactly Count fields are needed, each ending with a comma. A missing comma, a bad number or
    // any text after the last comma rejects the whole frame.
    for (int i = 0; i < TParameterSet::Count; ++i) {
        const size_t comma = fields.find(',');
        if (comma == std::string_view::npos)
            return "S0";
        const std::optional<int32_t> value = ParseDecimalStrict(fields.substr(0, comma));
        if (!value)
            return "S0";
        incoming[i] = *value;
        fields.remove_prefix(comma + 1);
    }
    if (!fields.empty())
        return "S0";
    // The board takes only values the parameters window can offer.
    for (const TParameterInfo& info : ParameterTable) {
        const int32_t value = incoming.*info.Field;
        if (value < info.Min || value > info.Max)
            return "S0";
    }
    // The parameter at this index keeps its old value, yet the reply is still S1. An index out of
    // range turns this off.
    if (DroppedParameter >= 0 && DroppedParameter < TParameterSet::Count)
        incoming[DroppedParameter] = Parameters[DroppedParameter];
    // Reached only when every check has passed, so a rejected frame leaves all parameters as they
    // were.
    Parameters = incoming;
    return "S1";
}

std::string TSimBoard::ChangePassword(std::string_view password)
{
    if (!Unlocked || !IsValidSimPassword(password))
        return "P0";
    // Later E frames must present the new password.
    Password = password;
    return "P1";
}

TLiveStatus TSimBoard::LiveStatus()
{
    return {.SupplyVoltage = Motor.SupplyVoltage(),
            .MotorCurrent = Motor.MotorCurrent(),
            .MotorSpeed = Motor.Speed(),
            .ActualPower = Motor.Power(Parameters),
            .Position = Motor.Position(),
            .StatusBits = Motor.StatusBits(Parameters),
            .Unlocked = Unlocked,
            .ParamLock = ParamLock};
}

TSimStatus TSimBoard::Status()
{
    TSimStatus s;
    s.Live = LiveStatus();
    s.Moving = Motor.Moving();
    s.DiagnosticText = Cp1252ToUtf8(DiagnosticText);
    // The same sums as CountersReply, but cast to int32 instead of int64.
    s.Counters = {PowerOnCountBase,
                  PowerOnSecondsBase + static_cast<int32_t>(SimSeconds),
                  MotorOnCountBase + Motor.MotorOnCount,
                  MotorOnSecondsBase + static_cast<int32_t>(Motor.MotorOnSeconds),
                  CurrentFaultBase + Motor.CurrentFaultCount,
                  RelayFwdBase + Motor.RelayFwdStrokes,
                  RelayRevBase + Motor.RelayRevStrokes,
                  PowerFailBase};
    return s;
}
