#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliParameters.h"
#include "cli/CliSession.h"
#include "cli/CliSignals.h"
#include "cli/Commands.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <thread>

namespace {

using P = TDRV_Protocol;

struct TMove {
    const char* Word;
    const char* Name;
    uint32_t Bit;
    uint32_t Lamp;  // the limit lamp that tells the position is reached; 0 for stop
};

constexpr TMove Moves[] = {
    {"fwd", "FWD", P::MoveFwdBit, P::LimitFwdLamp},
    {"mid", "MID", P::MoveMidBit, P::LimitMidLamp},
    {"rev", "REV", P::MoveRevBit, P::LimitRevLamp},
    {"stop", "STOP", P::StopBit, 0},
};

const TMove& MoveFor(const std::string& word)
{
    for (const TMove& move : Moves)
        if (word == move.Word)
            return move;
    return Moves[3];
}

// Hands bit to the poll thread and waits until a finished status poll has carried it.
bool SendCommandBit(TCliSession& session, uint32_t bit)
{
    TDRV_Protocol& board = session.Board();
    board.CommandBits.fetch_or(bit);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (board.CommandBits.load() & bit) {
        if (board.LinkLost || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return session.WaitForFreshStatus();
}

int LinkFailure(const TCliSession& session)
{
    std::cerr << session.Port() << " stopped answering; check the cable and the board's power.\n";
    return ExitBoard;
}

}  // namespace

int RunMove(const TCliArgs& args)
{
    const TMove& move = MoveFor(args.Operands.at(0));
    const double timeout = args.Has("--timeout") ? *ParseSeconds(args.Value("--timeout"), 3600) : 60.0;
    int exitCode = ExitOk;
    const auto session = ConnectFor(args, exitCode);
    if (!session)
        return exitCode;
    TDRV_Protocol& board = session->Board();
    if (board.ParameterSet.Mode != 1) {
        std::cerr << session->Port() << " is in motor mode " << ModeText(board.ParameterSet.Mode) << " (Mode "
                  << Decimal(board.ParameterSet.Mode) << "); move and stop need SemiAuto (Mode 1), or use jog.\n";
        return ExitBoard;
    }
    if (!SendCommandBit(*session, move.Bit))
        return LinkFailure(*session);
    if (!args.Has("--wait")) {
        std::cout << session->Port() << ": " << move.Name << " sent.\n";
        return ExitOk;
    }
    // With the middle command set to stop, the board stops instead of going to MID.
    const bool standStill = move.Lamp == 0 || (move.Bit == P::MoveMidBit && board.ParameterSet.MiddleBehaviour == 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::llround(timeout * 1000));
    for (;;) {
        const TLiveStatus reading = board.LiveStatus();
        if (standStill ? reading.MotorSpeed == 0 : (reading.StatusBits & move.Lamp) != 0) {
            std::cout << session->Port() << ": " << (standStill ? "stopped" : std::string(move.Name) + " reached")
                      << " at position " << Decimal(reading.Position) << ".\n";
            return ExitOk;
        }
        if (StopRequested()) {
            std::cerr << "Interrupted; the board goes on with " << move.Name << " (send 'move stop' to stop it).\n";
            return ExitBoard;
        }
        if (std::chrono::steady_clock::now() >= end) {
            std::cerr << session->Port() << " did not reach " << move.Name << " within "
                      << (args.Has("--timeout") ? args.Value("--timeout") : "60") << " s (position " << Decimal(reading.Position)
                      << "); check the motor and the positions.\n";
            return ExitBoard;
        }
        if (!session->WaitForFreshStatus())
            return LinkFailure(*session);
    }
}

int RunJog(const TCliArgs& args)
{
    const bool forward = args.Operands.at(0) == "fwd";
    const double seconds = *ParseSeconds(args.Value("--for"), 600);
    int exitCode = ExitOk;
    const auto session = ConnectFor(args, exitCode);
    if (!session)
        return exitCode;
    TDRV_Protocol& board = session->Board();
    const uint32_t bit = forward ? P::JogFwdBit : P::JogRevBit;
    // The jog bits are held: every status poll carries them until they are cleared.
    board.CommandBits.fetch_or(bit);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::llround(seconds * 1000));
    bool completed = true;
    while (completed && !board.LinkLost) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        completed = SleepUnlessStopped(static_cast<int>(std::min<int64_t>(left.count(), 100)));
    }
    board.CommandBits.fetch_and(~bit);
    const bool released = session->WaitForFreshStatus();
    const int32_t position = board.Position;
    if (!released)
        return LinkFailure(*session);
    if (!completed) {
        std::cerr << "Interrupted; the jog was released at position " << Decimal(position) << ".\n";
        return ExitBoard;
    }
    std::cout << session->Port() << ": jogged " << (forward ? "FWD" : "REV") << " to position " << Decimal(position) << ".\n";
    return ExitOk;
}

int RunResetEncoder(const TCliArgs& args)
{
    int exitCode = ExitOk;
    const auto session = ConnectFor(args, exitCode);
    if (!session)
        return exitCode;
    TDRV_Protocol& board = session->Board();
    if (board.ParameterSet.Hall != 2) {
        std::cerr << session->Port() << " has no dual Hall sensors (Hall " << Decimal(board.ParameterSet.Hall)
                  << "), so it has no position encoder to reset.\n";
        return ExitBoard;
    }
    board.ResetEncoder();
    // The board does not answer the reset; the next status tells whether it took it.
    if (!session->WaitForFreshStatus())
        return LinkFailure(*session);
    std::cout << session->Port() << ": encoder reset; position now " << Decimal(board.Position) << ".\n";
    return ExitOk;
}
