#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliOutput.h"
#include "cli/CliParameters.h"
#include "cli/CliSession.h"
#include "cli/CliSignals.h"
#include "cli/Commands.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

using P = TDRV_Protocol;
using Clock = std::chrono::steady_clock;

// How often a wait looks at the stop flag, the link and the time.
constexpr auto StopCheck = std::chrono::milliseconds(50);

struct TMove {
    const char* Word;
    const char* Name;
    uint32_t Bit;
    uint32_t Lamp;     // the limit lamp that tells the position is reached; 0 for stop
    uint32_t Running;  // the command lamp lit while the board runs the move; 0 for stop
};

constexpr TMove Moves[] = {
    {"fwd", "FWD", P::MoveFwdBit, P::LimitFwdLamp, P::CommandFwdLamp},
    {"mid", "MID", P::MoveMidBit, P::LimitMidLamp, P::CommandMidLamp},
    {"rev", "REV", P::MoveRevBit, P::LimitRevLamp, P::CommandRevLamp},
    {"stop", "STOP", P::StopBit, 0, 0},
};

const TMove& MoveFor(const std::string& word)
{
    for (const TMove& move : Moves)
        if (word == move.Word)
            return move;
    return Moves[3];
}

int LinkFailure(const TCliSession& session)
{
    std::cerr << session.Port() << " stopped answering; check the cable and the board's power.\n";
    return ExitBoard;
}

// The board's diagnostic text read now, quoted for a message.
std::string Diagnostic(TCliSession& session)
{
    if (!session.Board().ReadErrorText())
        return "its diagnostic text could not be read";
    return "the board says \"" + VisibleText(session.Board().ErrorText.Get()) + "\"";
}

// Follows the answered polls from the one that carried the move until the motor has
// arrived, has stopped short, or the wait ends.
int WaitForArrival(TCliSession& session, const TMove& move, const TStatusSample& sent, const TCliArgs& args)
{
    const double timeout = args.Has("--timeout") ? *ParseSeconds(args.Value("--timeout"), 3600) : 60.0;
    const auto end = Clock::now() + std::chrono::milliseconds(std::llround(timeout * 1000));
    const TDRV_Protocol& board = session.Board();
    // With the middle command set to stop, the board stops instead of going to MID.
    const bool standStill = move.Lamp == 0 || (move.Bit == P::MoveMidBit && board.ParameterSet.MiddleBehaviour == 0);
    bool seenRunning = false;
    uint64_t last = sent.Sequence - 1;  // the answer that carried the move is the first to look at
    for (;;) {
        for (const TStatusSample& sample : session.Polls().After(last)) {
            last = sample.Sequence;
            const TLiveStatus& s = sample.Live;
            if (standStill ? s.MotorSpeed == 0 : (s.StatusBits & move.Lamp) != 0)
                return Print(session.Port() + ": " + (standStill ? "stopped" : std::string(move.Name) + " reached")
                             + " at position " + Decimal(s.Position) + ".\n")
                    ? ExitOk : ExitLocal;
            // A motor seen running that stands again short of the position has stopped on
            // its own (a fault, a time-out): waiting longer would not bring it there.
            if (s.MotorSpeed != 0 || (s.StatusBits & move.Running) != 0) {
                seenRunning = true;
            } else if (seenRunning) {
                std::cerr << session.Port() << ": the motor stopped at position " << Decimal(s.Position)
                          << " without reaching " << move.Name << "; " << Diagnostic(session) << ".\n";
                return ExitBoard;
            }
        }
        if (StopRequested()) {
            std::cerr << "Interrupted; the board goes on with " << move.Name << " (send 'move stop' to stop it).\n";
            return ExitInterrupted;
        }
        if (board.LinkLost)
            return LinkFailure(session);
        if (Clock::now() >= end) {
            std::cerr << session.Port() << " did not reach " << move.Name << " within "
                      << (args.Has("--timeout") ? args.Value("--timeout") : "60") << " s (position "
                      << Decimal(session.Polls().Newest()->Live.Position) << "); check the motor and the positions.\n";
            return ExitBoard;
        }
        session.Polls().WaitNewer(last, StopCheck);
    }
}

}  // namespace

int RunMove(const TCliArgs& args)
{
    const TMove& move = MoveFor(args.Operands.at(0));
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
    const std::optional<TStatusSample> sent = session->SendConfirmed(move.Bit);
    if (!sent)
        return session->NotConfirmed(std::string("the ") + move.Name + " command");
    if (!args.Has("--wait"))
        return Print(session->Port() + ": " + move.Name + " sent.\n") ? ExitOk : ExitLocal;
    return WaitForArrival(*session, move, *sent, args);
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
    if (!session->SendConfirmed(bit))
        return session->NotConfirmed("the jog");
    const auto end = Clock::now() + std::chrono::milliseconds(std::llround(seconds * 1000));
    bool completed = true;
    while (completed && !board.LinkLost) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            break;
        completed = SleepUnlessStopped(static_cast<int>(std::min<int64_t>(left.count(), 100)));
    }
    // Released also after a stop signal, so that the motor never keeps running.
    const std::optional<TStatusSample> released = session->ReleaseConfirmed(bit);
    if (!released)
        return session->NotConfirmed("the release of the jog");
    const std::string position = Decimal(released->Live.Position);
    if (!completed) {
        std::cerr << "Interrupted; the jog was released at position " << position << ".\n";
        return ExitInterrupted;
    }
    return Print(session->Port() + ": jogged " + (forward ? "FWD" : "REV") + " to position " + position + ".\n")
        ? ExitOk : ExitLocal;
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
    if (!board.ResetEncoderConfirmed())
        return session->NotConfirmed("the encoder reset");
    // The reset holds the poll thread off the line, so every poll after this one followed it.
    const std::optional<TStatusSample> after = session->NextAnswered(session->Polls().LastSequence());
    if (!after)
        return session->NotConfirmed("the position after the encoder reset");
    return Print(session->Port() + ": encoder reset; position now " + Decimal(after->Live.Position) + ".\n")
        ? ExitOk : ExitLocal;
}
