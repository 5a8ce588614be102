#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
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
    board.ReadErrorText();
    const TStatusReading status = TakeReading(board);

    if (args.Json) {
        TJsonObject json;
        json.Add("port", args.Port)
            .Add("product", board.ProductName.Get())
            .Add("firmware", board.FirmwareVersion.Get())
            .Add("unlocked", status.Live.Unlocked)
            .Add("param_lock", status.Live.ParamLock)
            .Add("mode", ModeText(board.ParameterSet.Mode))
            .Add("diagnostic", board.ErrorText.Get())
            .AddRaw("status", ReadingJson(args.Port, status))
            .AddRaw("parameters", ParametersJson(board.ParameterSet));
        if (counters)
            json.AddRaw("counters", CountersJson(board));
        else
            json.AddRaw("counters", "null");
        std::cout << json.Text() << "\n";
    } else {
        std::cout << "Port            " << args.Port << "\n"
                  << "Product         " << board.ProductName.Get() << "\n"
                  << "Firmware        " << board.FirmwareVersion.Get() << "\n"
                  << "Lock            " << (status.Live.Unlocked ? "unlocked" : "locked") << "\n"
                  << "Parameter lock  " << Decimal(status.Live.ParamLock) << "\n"
                  << "Motor mode      " << ModeText(board.ParameterSet.Mode) << "\n"
                  << "Diagnostic      " << board.ErrorText.Get() << "\n"
                  << "Status          " << ReadingText(status) << "\n"
                  << "\nParameters\n" << ParametersText(board.ParameterSet)
                  << "\nCounters\n" << (counters ? CountersText(board) : "(the board did not answer)\n");
    }
    if (!counters) {
        std::cerr << session->Port() << " did not answer the counters query; try again.\n";
        return ExitBoard;
    }
    return ExitOk;
}
