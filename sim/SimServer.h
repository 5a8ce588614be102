#pragma once
// The virtual board on a pseudo-terminal, served by a thread of its own.
//
//   TSimServer server(options);          // options: sim/SimTypes.h
//   std::string error;
//   if (!server.Start("COM1", &error)) ...  // publishes <port directory>/COM1
//   ... the console opens COM1 and talks to the board ...
//   server.Stop();                       // also done by the destructor
//
// The terminal side is raw before it is published and stays usable however often the
// console opens and closes it. Every call is thread-safe. The frame log (Frames) keeps
// frames exactly as on the line, passwords included; the log file masks them.

#include "sim/SimTypes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSimServer {
public:
    explicit TSimServer(TSimOptions options = {});
    ~TSimServer();
    TSimServer(const TSimServer&) = delete;
    TSimServer& operator=(const TSimServer&) = delete;

    // Publishes the board as name ("COM" and 1 to 3 digits) and starts serving. False,
    // with a message in error and its cause in failure, when the name is malformed or
    // taken, the port directory cannot be made, or no pseudo-terminal or log file can be opened.
    bool Start(const std::string& name, std::string* error = nullptr, TSimStartFailure* failure = nullptr);
    // Stops serving, closes the terminal and removes the published name.
    void Stop();
    bool Running() const;

    std::string Name() const;        // "COM1"
    std::string LinkPath() const;    // <port directory>/COM1
    std::string DevicePath() const;  // the terminal it stands for now; empty while unplugged

    // Board state.
    void SetLocked(bool locked);
    void SetPassword(const std::string& password);
    void SetParamLock(int32_t value);
    void SetDiagnosticText(const std::string& text);  // fixed until ResumeDiagnosticTexts
    void ResumeDiagnosticTexts();
    void SetParameters(const TParameterSet& parameters);
    TParameterSet Parameters() const;
    void SetExtraLoad(int milliamperes);  // more current drawn while the motor runs
    // Parameter writes are acknowledged but keep the old value at wireIndex (-1: none).
    void SetDroppedParameter(int wireIndex);
    // The status reply's last field counts the status requests handled (TSimOptions::CountPolls).
    void SetCountPolls(bool on);
    TSimStatus Status() const;

    // Line behaviour.
    // The next count replies get the fault (swallow-commands: the next count requests that
    // carry a command).
    void InjectFault(TSimFault fault, int count = 1);
    void SetFaultProbability(TSimFault fault, double probability);
    void SetSilent(bool silent);  // receive and log, answer nothing
    void SetReplyDelay(int milliseconds);
    bool Unplug();   // the terminal goes away and the name is removed until Replug
    bool Replug();   // a new terminal under the same name
    bool Plugged() const;

    // Waits up to timeout until the board has read and handled every byte sent to it and
    // written every reply that is due; false when it has not. For tests that run the board
    // in their own process, where a loaded machine can hold up its thread.
    bool WaitServed(std::chrono::milliseconds timeout) const;

    // Frames received and sent since the start (or ClearFrames), oldest first.
    std::vector<TSimFrame> Frames() const;
    void ClearFrames();
    // The first frame in the log that matches, waiting for it up to timeout.
    std::optional<TSimFrame> WaitForFrame(const std::function<bool(const TSimFrame&)>& match,
                                          std::chrono::milliseconds timeout) const;
    // Shorthand: the first received frame that begins with letter.
    std::optional<TSimFrame> WaitForRequest(char letter, std::chrono::milliseconds timeout) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};
