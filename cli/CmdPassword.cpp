/*
 * Implements unlock and password change. Each asks for all its passwords before any port is
 * opened, then opens a session on args.Port and unlocks it with the current password. A change
 * asks for the new password a second time only when PasswordFromTerminal is true, and sends it
 * with SetPassword only after the unlock has succeeded.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliOutput.h"
#include "cli/CliPassword.h"
#include "cli/CliSession.h"
#include "cli/CliSignals.h"
#include "cli/Commands.h"

#include <iostream>

namespace {

int FailedAsk()
{
    // A prompt that gave no answer is a usage error, unless a stop was requested, which gives
    // ExitInterrupted.
    return StopRequested() ? ExitInterrupted : ExitUsage;
}

}  // namespace

int RunUnlock(const TCliArgs& args)
{
    const std::optional<std::string> password = AskPassword("Password for " + args.Port + ": ");
    if (!password)
        return FailedAsk();
    int exitCode = ExitOk;
    // Open sets exitCode itself when it fails, so that code is returned unchanged.
    const auto session = TCliSession::Open(args.Port, exitCode);
    if (!session)
        return exitCode;
    if (!session->Unlock(*password))
        return ExitBoard;
    return Print(session->Port() + " is unlocked.\n") ? ExitOk : ExitLocal;
}

int RunPasswordChange(const TCliArgs& args)
{
    const std::optional<std::string> current = AskPassword("Current password for " + args.Port + ": ");
    if (!current)
        return FailedAsk();
    const std::optional<std::string> next = AskPassword("New password: ");
    if (!next)
        return FailedAsk();
    // When PasswordFromTerminal is false, the new password is taken as given, without a repeat.
    if (PasswordFromTerminal()) {
        const std::optional<std::string> again = AskPassword("Repeat the new password: ");
        if (!again)
            return FailedAsk();
        // A mismatch stops before the port is opened, so the board is never contacted.
        if (*again != *next) {
            std::cerr << "The two new passwords differ; nothing was sent to the board.\n";
            return ExitUsage;
        }
    }
    int exitCode = ExitOk;
    const auto session = TCliSession::Open(args.Port, exitCode);
    if (!session)
        return exitCode;
    // The board takes a new password only while it is unlocked.
    if (!session->Unlock(*current))
        return ExitBoard;
    if (!session->Board().SetPassword(*next)) {
        std::cerr << session->Port() << " refused the new password (or did not answer); the old one still holds.\n";
        return ExitBoard;
    }
    return Print(session->Port() + ": the password is changed.\n") ? ExitOk : ExitLocal;
}
