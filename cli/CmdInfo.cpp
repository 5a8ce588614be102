/*
 * Runs the info command. It connects (unlocking if asked), reads the counters and the diagnostic
 * text once, and prints product, firmware, lock state, mode, the newest status, all parameters and
 * the counters, as text or as one JSON object. When the counter or diagnostic query fails,
 * everything known is still printed with null or a placeholder, and the command then ends with
 * ExitBoard.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliOutput.h"
#include "cli/CliParameters.h"
#include "cli/CliSession.h"
#include "cli/CliStatus.h"
#include "cli/Commands.h"

#include <iostream>

int RunInfo(const TCliArgs& args)
{
    int exitCode = ExitOk;
    const auto session = ConnectFor(args, exitCode);
    if (!session)
        return exitCode;
    TDRV_Protocol& board = session->Board();
    // The poll thread reads these only every 0.6 s; one exchange each gives them now.
    const bool counters = board.ReadCounters();
    const bool diagnostic = board.ReadErrorText();
    // Connecting ended with an answered status poll, so there is always one.
    const TStatusSample status = *session->Polls().Newest();

    std::string text;
    if (args.Json) {
        TJsonObject json;
        json.Add("port", args.Port)
            .Add("product", board.ProductName.Get())
            .Add("firmware", board.FirmwareVersion.Get())
            .Add("unlocked", status.Live.Unlocked)
            .Add("param_lock", status.Live.ParamLock)
            .Add("mode", ModeText(board.ParameterSet.Mode));
        // A failed query gives JSON null rather than a string, so a reader can tell no answer from
        // an empty text.
        if (diagnostic)
            json.Add("diagnostic", board.ErrorText.Get());
        else
            json.AddRaw("diagnostic", "null");
        json.AddRaw("status", ReadingJson(args.Port, status)).AddRaw("parameters", ParametersJson(board.ParameterSet));
        json.AddRaw("counters", counters ? CountersJson(board) : "null");
        text = json.Text() + "\n";
    } else {
        const std::string silent = "(the board did not answer)";
        // The port name and the strings read from the board pass through VisibleText before they
        // are shown; numbers and fixed words do not.
        text = "Port            " + VisibleText(args.Port) + "\n"
            + "Product         " + VisibleText(board.ProductName.Get()) + "\n"
            + "Firmware        " + VisibleText(board.FirmwareVersion.Get()) + "\n"
            + "Lock            " + (status.Live.Unlocked ? "unlocked" : "locked") + "\n"
            + "Parameter lock  " + Decimal(status.Live.ParamLock) + "\n"
            + "Motor mode      " + ModeText(board.ParameterSet.Mode) + "\n"
            + "Diagnostic      " + (diagnostic ? VisibleText(board.ErrorText.Get()) : silent) + "\n"
            + "Status          " + ReadingText(status) + "\n"
            + "\nParameters\n" + ParametersText(board.ParameterSet)
            + "\nCounters\n" + (counters ? CountersText(board) : silent + "\n");
    }
    // A failed write returns ExitLocal before any board failure is reported.
    if (!Print(text))
        return ExitLocal;
    if (!counters || !diagnostic) {
        // When both queries failed, the message names only the counters.
        std::cerr << session->Port() << " did not answer the " << (counters ? "diagnostic text" : "counters")
                  << " query; try again.\n";
        return ExitBoard;
    }
    return ExitOk;
}
