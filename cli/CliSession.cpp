#include "cli/CliSession.h"

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliPassword.h"
#include "cli/CliSignals.h"
#include "serial/OpenFailure.h"
#include "serial/PortNames.h"

#include <chrono>
#include <iostream>
#include <thread>

TCliSession::TCliSession(std::string port)
    : PortName(std::move(port)), Protocol(std::make_unique<TDRV_Protocol>())
{
}

std::unique_ptr<TCliSession> TCliSession::Open(const std::string& port, int& exitCode)
{
    int openError = -1;
    SetOpenErrorHandler([&openError](const std::string&, int error) { openError = error; });
    std::unique_ptr<TCliSession> session(new TCliSession(port));
    bool connected = session->Protocol->Connect(port);
    // The handshake allows each reply only its fixed wait; a board (or adapter) that was
    // just powered or plugged in may miss it once, so a silent board gets one more try.
    if (!connected && openError < 0 && !StopRequested() && SleepUnlessStopped(300))
        connected = session->Protocol->Connect(port);
    SetOpenErrorHandler(nullptr);
    if (!connected) {
        if (openError >= 0) {
            std::cerr << OpenFailureText(port, openError, ResolvePort(port).Device) << "\n";
            exitCode = ExitPort;
        } else {
            std::cerr << "No board answered on " << port
                      << "; check that the board is powered and its cable is plugged in, then try again.\n";
            exitCode = ExitBoard;
        }
        return nullptr;
    }
    if (StopRequested()) {
        std::cerr << "Interrupted; " << port << " was disconnected.\n";
        exitCode = ExitBoard;
        return nullptr;  // the destructor says goodbye to the board
    }
    exitCode = ExitOk;
    return session;
}

TCliSession::~TCliSession()
{
    if (Protocol->Connected || Protocol->Comm.IsOpen())
        Protocol->Disconnect();
    Protocol->StopWorker();
}

bool TCliSession::WaitForFreshStatus(int timeoutMs)
{
    // The poll thread counts a tick, runs that tick's exchanges and only then counts the
    // next one, so a tick count past the next poll tick means that poll has finished.
    const uint32_t start = Protocol->TickCount;
    const uint32_t pollTick = (start / 5 + 1) * 5;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (static_cast<int32_t>(Protocol->TickCount.load() - pollTick) <= 0) {
        if (Protocol->LinkLost || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool TCliSession::Unlock(const std::string& password)
{
    if (Protocol->EnterPassword(password))
        return true;
    std::cerr << PortName << " did not accept the password; check it and try again.\n";
    return false;
}

std::unique_ptr<TCliSession> ConnectFor(const TCliArgs& args, int& exitCode)
{
    std::optional<std::string> password;
    if (args.Unlock && !(password = AskPassword("Password for " + args.Port + ": "))) {
        exitCode = StopRequested() ? ExitBoard : ExitUsage;
        return nullptr;
    }
    auto session = TCliSession::Open(args.Port, exitCode);
    if (session && password && !session->Unlock(*password)) {
        exitCode = ExitBoard;
        return nullptr;
    }
    return session;
}
