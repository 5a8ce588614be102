#pragma once
// Types shared by the virtual board's model, its server and its program.

#include "protocol/LiveStatus.h"
#include "protocol/ParameterSet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Ways a reply can go wrong; each can be asked for once or left to chance.
enum class TSimFault {
    NoReply,        // the request is swallowed
    BadChecksum,    // the checksum digits are off by one
    MissingField,   // the last field (or result character, or text character) is left out
    TrailingBytes,  // junk follows the carriage return
    LateReply,      // the reply comes 100 ms after the console stopped waiting for it
    SplitReply,     // the first half now, the rest 100 ms after the console's wait
    Unplug,         // the line goes away (and comes back after UnplugMs when left to chance)
    // Only for a request that carries a command (a status poll with a command bit set,
    // or Z): it is swallowed, neither carried out nor answered. Every other request is
    // answered as usual, so the board still looks alive.
    SwallowCommands,
};
constexpr int SimFaultCount = 8;

// Lower-case name used by the command line and the control channel ("no-reply", ...).
const char* SimFaultName(TSimFault fault);
std::optional<TSimFault> SimFaultFromName(std::string_view name);

// A name the board can be published under: "COM" and 1 to 3 digits, a number from 1.
bool IsSimPortName(std::string_view name);

// A password the board accepts: 1 to PasswordMaxLength printable ASCII characters, no blank.
bool IsValidSimPassword(std::string_view password);
// That rule in words, for messages ("1 to N printable characters without blanks").
std::string SimPasswordRule();

// Why a board could not start, for callers that report each cause differently.
enum class TSimStartFailure {
    None,
    BadName,        // not of the form COM<number>
    Taken,          // something else already holds the name
    PortDirectory,  // the port directory cannot be made or is not ours
    Other,          // no pseudo-terminal, log file not writable, already running, ...
};

// The parameter set a fresh virtual board holds: SemiAuto, dual Hall sensors, positions
// REV 0 / MID 500 / FWD 1000, so that a move takes a few seconds.
TParameterSet DefaultSimParameters();

// Starting state and behaviour of a virtual board.
struct TSimOptions {
    std::string Password = "1234";  // access password; a setting, never logged
    TParameterSet Parameters = DefaultSimParameters();
    bool Locked = true;             // a board starts locked
    int32_t ParamLock = 0;
    std::string ProductName = "DCM-24 Drive Controller (virtual)";
    std::string FirmwareVersion = "FW 2.14 sim";
    int ReplyDelayMs = 0;           // added before every reply
    std::array<double, SimFaultCount> FaultProbability{};  // per reply, 0 to 1
    uint32_t Seed = 1;              // seeds every random choice, so runs repeat
    double TimeScale = 1.0;         // motor and counters run this many times faster than real time
    std::string LogPath;            // frame log file; empty for none
    int UnplugMs = 1000;            // how long an unplug left to chance lasts
    // The status reply's last field (the parameter lock) counts the status requests the
    // board has handled instead, from 1: a reader can tell each answer from the one before.
    bool CountPolls = false;
};

// One frame on the line as the virtual board saw it.
struct TSimFrame {
    int64_t Micros = 0;   // steady clock (CLOCK_MONOTONIC) in microseconds
    bool Received = true; // true: from the console; false: sent by the board
    std::string Bytes;    // exactly as on the line
};

// A snapshot of the board, for tests and the control channel.
struct TSimStatus {
    TLiveStatus Live;           // what a status reply tells now
    bool Moving = false;
    std::string DiagnosticText;
    std::array<int32_t, 8> Counters{};
};
