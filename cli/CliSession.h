#pragma once
// One connection to a board for the length of a command: the handshake, the poll thread
// at work, and on every way out the closing frame.

#include "protocol/Protocol.h"

#include <memory>
#include <optional>
#include <string>

class TCliSession {
public:
    // Connects to port. Null when that failed; the reason has been printed on standard
    // error and exitCode tells the tool's exit code.
    static std::unique_ptr<TCliSession> Open(const std::string& port, int& exitCode);

    // Disconnects (closing frame, port closed) and stops the poll thread.
    ~TCliSession();
    TCliSession(const TCliSession&) = delete;
    TCliSession& operator=(const TCliSession&) = delete;

    TDRV_Protocol& Board() { return *Protocol; }
    const std::string& Port() const { return PortName; }
    const TStatusStream& Polls() const { return Protocol->StatusPolls; }

    // The first status poll that the board answers after the one numbered after; nothing
    // when the link is lost or none comes within timeoutMs. Not cut short by Ctrl-C, so
    // that a command already on its way is still seen to arrive.
    std::optional<TStatusSample> NextAnswered(uint64_t after, int timeoutMs = 3000) const;

    // Hands the command bits to the poll thread and waits until the board has answered a
    // status poll that carried all of them: that answer, or nothing when the link was lost
    // or no such answer came within timeoutMs (the bits are then taken back).
    std::optional<TStatusSample> SendConfirmed(uint32_t bits, int timeoutMs = 3000);

    // Takes the command bits back from the poll thread and waits until the board has
    // answered a status poll that went out without them; nothing as SendConfirmed.
    std::optional<TStatusSample> ReleaseConfirmed(uint32_t bits, int timeoutMs = 3000);

    // Unlocks with the password; false (with a message on standard error) when refused.
    bool Unlock(const std::string& password);

    // Prints, on standard error, that the board did not confirm what (a clause such as
    // "the FWD command") and returns the exit code for it.
    int NotConfirmed(const std::string& what) const;

private:
    TCliSession(std::string port);
    // Waits for the first answered poll after after that satisfies accept.
    template <typename Accept>
    std::optional<TStatusSample> WaitAnswered(uint64_t after, int timeoutMs, Accept accept) const;

    std::string PortName;
    std::unique_ptr<TDRV_Protocol> Protocol;
};

struct TCliArgs;

// Opens the session of a command: with --unlock the password is read first (before any
// connection is made) and entered right after connecting. Null on failure, with the
// message printed and exitCode set.
std::unique_ptr<TCliSession> ConnectFor(const TCliArgs& args, int& exitCode);
