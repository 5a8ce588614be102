#pragma once
// The virtual board's side of the protocol: turns one request frame into the body of
// its reply and keeps the board's state (password, parameters, motor, counters, texts).
// Not thread-safe: its owner serialises the calls.

#include "sim/SimMotor.h"
#include "sim/SimTypes.h"

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>

class TSimBoard {
public:
    using Clock = std::chrono::steady_clock;

    explicit TSimBoard(const TSimOptions& options, Clock::time_point now = Clock::now());

    // The reply body (lead character and fields, no checksum) to the bytes of one frame
    // up to and including its carriage return; nothing when the board ignores it (bad
    // checksum, the preamble, an unknown command). Runs the motor up to now first.
    std::optional<std::string> Handle(std::string_view frame, Clock::time_point now);

    // Runs the motor, counters and texts up to now (scaled by the time scale).
    void Advance(Clock::time_point now);

    void SetLocked(bool locked) { Unlocked = !locked; }
    void SetPassword(std::string password) { Password = std::move(password); }
    void SetParamLock(int32_t value) { ParamLock = value; }
    // A fixed diagnostic text; the board stops changing it until ResumeDiagnosticTexts.
    void SetDiagnosticText(std::string_view text);
    void ResumeDiagnosticTexts();
    void SetParameters(const TParameterSet& p) { Parameters = p; }
    const TParameterSet& GetParameters() const { return Parameters; }
    void SetExtraLoad(int milliamperes) { Motor.SetExtraLoad(milliamperes); }
    // A faulty board: parameter writes are acknowledged, but the parameter at wireIndex
    // keeps its old value (-1: every value is taken).
    void SetDroppedParameter(int wireIndex) { DroppedParameter = wireIndex; }
    void SetTimeScale(double scale) { TimeScale = scale > 0 ? scale : 1.0; }
    // The status reply's last field counts the status requests handled, from 1.
    void SetCountPolls(bool on) { CountPolls = on; }

    TSimStatus Status();

private:
    // What a status reply tells now; the supply voltage draws its noise on each call.
    TLiveStatus LiveStatus();
    std::string StatusReply(std::string_view body, Clock::time_point now);
    std::string CountersReply() const;
    std::string ParametersReply() const;
    std::string WriteParameters(std::string_view fields);
    std::string ChangePassword(std::string_view password);
    void NextDiagnosticText();

    TSimOptions Options;
    TParameterSet Parameters;
    std::string Password;
    bool Unlocked = false;
    int32_t ParamLock = 0;
    int DroppedParameter = -1;
    bool CountPolls = false;
    int32_t PollsHandled = 0;
    std::string ProductName, FirmwareVersion;  // line bytes

    TSimMotor Motor;
    std::mt19937 Random;
    double TimeScale = 1.0;
    Clock::time_point Last;
    Clock::time_point LastJogPoll;
    double SimSeconds = 0;         // since power-on

    std::string DiagnosticText;    // line bytes
    bool DiagnosticFixed = false;
    double NextDiagnosticAt = 0;   // simulated seconds
};
