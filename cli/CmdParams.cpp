/*
 * Implements the two parameter commands: reading the board's parameter set to the screen, as JSON
 * or into a file, and writing a parameter file to the board. Both connect through ConnectFor,
 * after which the board object's ParameterSet holds the board's values. Writing needs an unlocked
 * board and passes the file's values through ApplyControlRules against the board's current set. It
 * then notes every value the rules changed, sends the result and, with --verify, reads the set
 * back and compares each field listed in ParameterTable.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliFormat.h"
#include "cli/CliOutput.h"
#include "cli/CliParameters.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "parameterfile/ParameterFile.h"

#include <ctime>
#include <iostream>

namespace {

// Tells which values of the file the window's bounds changed before they are written.
void ReportAdjusted(const TParameterSet& file, const TParameterSet& written)
{
    // Each entry's Field is a pointer to a member of TParameterSet, so the same field is compared
    // in both sets; a value the rules left unchanged prints nothing.
    for (const TParameterInfo& key : ParameterTable) {
        if (file.*key.Field != written.*key.Field)
            std::cerr << "Note: " << key.Key << " " << Decimal(file.*key.Field)
                      << " is outside what the parameters window allows; " << Decimal(written.*key.Field)
                      << " is written instead.\n";
    }
}

}  // namespace

int RunParamsGet(const TCliArgs& args)
{
    int exitCode = ExitOk;
    const auto session = ConnectFor(args, exitCode);
    if (!session)
        return exitCode;
    // Connecting has just read them from the board.
    const TParameterSet values = session->Board().ParameterSet;
    // The file is saved before anything is printed, so a failed save ends with ExitLocal and no
    // output at all.
    if (args.Has("--output")) {
        const std::string path = args.Value("--output");
        if (const TParameterFileSaved saved = WriteParameterFile(path, values, LocalSavedText(std::time(nullptr)));
            !saved) {
            std::cerr << saved.Message << "\n";
            return ExitLocal;
        }
    }
    // JSON goes to standard output even when --output has also saved the file.
    if (args.Json)
        return Print(TJsonObject().Add("port", args.Port).AddRaw("parameters", ParametersJson(values)).Text() + "\n")
            ? ExitOk : ExitLocal;
    // With --output and without --json, the saved file is the only result and nothing is printed.
    if (!args.Has("--output"))
        return Print(ParametersText(values)) ? ExitOk : ExitLocal;
    return ExitOk;
}

int RunParamsSet(const TCliArgs& args)
{
    // Operands.at throws std::out_of_range when no operand was given, and main turns an escaped
    // standard exception into ExitBoard.
    const std::string path = args.Operands.at(0);
    // A missing file would give every default; it is refused here instead.
    const TParameterFileRead file = ReadParameterFile(path);
    if (!file.Found) {
        // An empty Reason is reported as a file that does not exist.
        std::cerr << "Cannot read the parameter file " << path << ": "
                  << (file.Reason.empty() ? "it does not exist" : file.Reason) << "; check the name.\n";
        return ExitLocal;
    }
    const TParameterSet& fromFile = file.Values;

    int exitCode = ExitOk;
    // The file is read before connecting, so a bad name fails without touching the port.
    const auto session = ConnectFor(args, exitCode);
    if (!session)
        return exitCode;
    TDRV_Protocol& board = session->Board();
    if (!board.Unlocked) {
        std::cerr << session->Port() << " is locked, so it takes no parameters; give --unlock to enter its password first.\n";
        return ExitBoard;
    }
    // The file is loaded as into the window's controls, over what the board holds now.
    const TParameterSet values = ApplyControlRules(fromFile, board.ParameterSet);
    // The notes come before the write, so they appear even when the board then refuses it.
    ReportAdjusted(fromFile, values);
    // WriteParameters takes no values, so the set to send is placed in the board object first.
    board.ParameterSet = values;
    if (!board.WriteParameters()) {
        std::cerr << session->Port() << " refused the parameters (or did not answer); check its parameter lock and try again.\n";
        return ExitBoard;
    }
    if (!args.Has("--verify")) {
        return Print(session->Port() + ": parameters written.\n") ? ExitOk : ExitLocal;
    }
    // After the read-back, board.ParameterSet holds what the board returned, while values still
    // holds what was written.
    if (!board.ReadParameters()) {
        std::cerr << session->Port() << " did not answer the read-back of the parameters; the write is not verified.\n";
        return ExitBoard;
    }
    // Every differing field is reported, not only the first one, before the command fails.
    bool same = true;
    for (const TParameterInfo& key : ParameterTable) {
        if (board.ParameterSet.*key.Field != values.*key.Field) {
            std::cerr << "Verify failed on " << session->Port() << ": " << key.Key << " is "
                      << Decimal(board.ParameterSet.*key.Field) << ", " << Decimal(values.*key.Field) << " was written.\n";
            same = false;
        }
    }
    if (!same)
        return ExitBoard;
    return Print(session->Port() + ": parameters written and verified.\n") ? ExitOk : ExitLocal;
}
