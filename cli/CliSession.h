#pragma once
// One connection to a board for the length of a command: the handshake, the poll thread
// at work, and on every way out the closing frame.

#include "protocol/Protocol.h"

#include <memory>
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

    // Waits until the poll thread has finished a status poll that began after this call;
    // false when the link was lost or after timeoutMs. Not cut short by Ctrl-C, so that a
    // released jog still reaches the board.
    bool WaitForFreshStatus(int timeoutMs = 3000);

    // Unlocks with the password; false (with a message on standard error) when refused.
    bool Unlock(const std::string& password);

private:
    TCliSession(std::string port);
    std::string PortName;
    std::unique_ptr<TDRV_Protocol> Protocol;
};

struct TCliArgs;

// Opens the session of a command: with --unlock the password is read first (before any
// connection is made) and entered right after connecting. Null on failure, with the
// message printed and exitCode set.
std::unique_ptr<TCliSession> ConnectFor(const TCliArgs& args, int& exitCode);
