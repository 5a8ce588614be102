/*
 * Wraps one TDRV_Protocol connection for the length of a command. Open connects, with one retry,
 * and sorts failures into exit codes; the destructor disconnects and stops the poll thread.
 * Command bits reach the poll thread through the atomic CommandBits. SendConfirmed and
 * ReleaseConfirmed confirm them by waiting for a sample of this connection whose SentBits show how
 * the bits went out. ConnectFor reads the password before Open and unlocks right after connecting.
 */
#include "cli/CliSession.h"

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliPassword.h"
#include "cli/CliSignals.h"
#include "serial/OpenFailure.h"
#include "serial/PortNames.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace {

// How long a wait for the board looks away from the lost-link flag.
constexpr auto LinkCheck = std::chrono::milliseconds(50);

}  // namespace

TCliSession::TCliSession(std::string port)
    : PortName(std::move(port)), Protocol(std::make_unique<TDRV_Protocol>())
{
}

std::unique_ptr<TCliSession> TCliSession::Open(const std::string& port, int& exitCode)
{
    // The value -1 means no open error was reported. The handler stores the error code when the
    // port cannot be opened, which tells an unopenable port apart from a silent board.
    int openError = -1;
    SetOpenErrorHandler([&openError](const std::string&, int error) { openError = error; });
    // Built with new rather than make_unique because the constructor is private.
    std::unique_ptr<TCliSession> session(new TCliSession(port));
    bool connected = session->Protocol->Connect(port);
    // The handshake allows each reply only its fixed wait; a board (or adapter) that was
    // just powered or plugged in may miss it once, so a silent board gets one more try.
    if (!connected && openError < 0 && !StopRequested() && SleepUnlessStopped(300))
        connected = session->Protocol->Connect(port);
    // The handler captures a local variable by reference, so it is removed before openError goes
    // out of scope.
    SetOpenErrorHandler(nullptr);
    if (!connected) {
        if (openError >= 0) {
            std::cerr << OpenFailureText(port, openError, ResolvePort(port).Device) << "\n";
            exitCode = ExitPort;
        } else if (StopRequested()) {
            std::cerr << "Interrupted while connecting to " << port << ".\n";
            exitCode = ExitInterrupted;
        } else {
            std::cerr << "No board answered on " << port
                      << "; check that the board is powered and its cable is plugged in, then try again.\n";
            exitCode = ExitBoard;
        }
        return nullptr;
    }
    // Checked again because a stop can arrive while a handshake still succeeds.
    if (StopRequested()) {
        std::cerr << "Interrupted; " << port << " was disconnected.\n";
        exitCode = ExitInterrupted;
        return nullptr;  // the destructor says goodbye to the board
    }
    exitCode = ExitOk;
    return session;
}

TCliSession::~TCliSession()
{
    // This also disconnects when only the port is open, as after a failed handshake inside Open,
    // so the port is closed either way.
    if (Protocol->Connected || Protocol->Comm.IsOpen())
        Protocol->Disconnect();
    Protocol->StopWorker();
}

template <typename Accept>
std::optional<TStatusSample> TCliSession::WaitAnswered(uint64_t after, int timeoutMs, Accept accept) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Samples from an earlier connection carry another ConnectionNumber and are ignored.
    const uint64_t connection = Protocol->ConnectionNumber;
    auto mine = [&](const TStatusSample& sample) { return sample.Connection == connection && accept(sample); };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // Each wait lasts at most LinkCheck and never less than zero, so LinkLost is looked at
        // every 50 ms. With 120 ms left, the waits are 50, 50 and then 20 ms.
        if (const auto sample = Polls().WaitFor(after, std::clamp(left, std::chrono::milliseconds(0), LinkCheck), mine))
            return sample;
        // left is the time before this wait. Once it was 50 ms or less, the wait just made covered
        // the rest of the timeout.
        if (Protocol->LinkLost || left <= LinkCheck)
            return std::nullopt;
    }
}

std::optional<TStatusSample> TCliSession::NextAnswered(uint64_t after, int timeoutMs) const
{
    return WaitAnswered(after, timeoutMs, [](const TStatusSample&) { return true; });
}

std::optional<TStatusSample> TCliSession::SendConfirmed(uint32_t bits, int timeoutMs)
{
    // The sequence is read before the bits are set, so any poll that could carry them is numbered
    // after it.
    const uint64_t before = Polls().LastSequence();
    Protocol->CommandBits.fetch_or(bits);
    const auto answer = WaitAnswered(before, timeoutMs, [bits](const TStatusSample& s) { return (s.SentBits & bits) == bits; });
    if (!answer)
        Protocol->CommandBits.fetch_and(~bits);
    return answer;
}

std::optional<TStatusSample> TCliSession::ReleaseConfirmed(uint32_t bits, int timeoutMs)
{
    // A poll that took the bits before they were cleared may still be under way; its
    // answer carries them and does not count.
    const uint64_t before = Polls().LastSequence();
    Protocol->CommandBits.fetch_and(~bits);
    // Nothing is rolled back here, because the bits are already cleared whether or not the wait
    // succeeds.
    return WaitAnswered(before, timeoutMs, [bits](const TStatusSample& s) { return (s.SentBits & bits) == 0; });
}

bool TCliSession::Unlock(const std::string& password)
{
    if (Protocol->EnterPassword(password))
        return true;
    std::cerr << PortName << " did not accept the password; check it and try again.\n";
    return false;
}

int TCliSession::NotConfirmed(const std::string& what) const
{
    if (Protocol->LinkLost)
        std::cerr << PortName << " did not confirm " << what
                  << ": it stopped answering; check the cable and the board's power.\n";
    else
        std::cerr << PortName << " did not confirm " << what
                  << ": no status poll after it was answered; check the cable and the board, then try again.\n";
    return ExitBoard;
}

std::unique_ptr<TCliSession> ConnectFor(const TCliArgs& args, int& exitCode)
{
    std::optional<std::string> password;
    // The password is asked before any connection is made, so a failed prompt leaves the board
    // untouched. A stop during the prompt gives ExitInterrupted; any other failure gives
    // ExitUsage.
    if (args.Unlock && !(password = AskPassword("Password for " + args.Port + ": "))) {
        exitCode = StopRequested() ? ExitInterrupted : ExitUsage;
        return nullptr;
    }
    auto session = TCliSession::Open(args.Port, exitCode);
    // Open has already set exitCode. A refused unlock overrides it with ExitBoard and drops the
    // session, which disconnects.
    if (session && password && !session->Unlock(*password)) {
        exitCode = ExitBoard;
        return nullptr;
    }
    return session;
}
