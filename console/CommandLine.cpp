/*
 * Sorts the console's arguments into run, version, help or usage error, returning the text each
 * case prints. --version and --help count only as the single argument; with no argument at all the
 * window runs.
 */
#include "console/CommandLine.h"

#include "version/Version.h"

#include <string_view>

TConsoleCommand ParseConsoleArguments(int argc, const char* const argv[])
{
    // The default TConsoleCommand is Run with an empty text.
    if (argc <= 1)
        return {};
    const std::string_view first = argv[1];
    // The version text is joined with VORELDRV_VERSION at compile time.
    if (argc == 2 && (first == "--version" || first == "-V"))
        return {TConsoleAction::Version, "voreldrv (VorelDRV) " VORELDRV_VERSION "\n"};
    if (argc == 2 && (first == "--help" || first == "-h"))
        return {TConsoleAction::Help,
                "Usage: voreldrv [--version | --help]\n"
                "\n"
                "VorelDRV, the operator and service console for one DC-motor controller board:\n"
                "pick a serial port (COM1 to COM16), connect, watch the live values, move and\n"
                "jog the motor, unlock the board and edit, write and file its parameters.\n"
                "It has no other options; the port is chosen in its window.\n"
                "\n"
                "  --version, -V   print the program name and version, then exit\n"
                "  --help, -h      print this help, then exit\n"
                "\n"
                "Keys in the main window: Escape stops the motor, Left and Right held down jog.\n"
                "Environment: VORELDRV_PORT_DIR, the folder of COM-name links.\n"};
    // The first argument that is not a lone --version or --help.
    const bool known = first == "--version" || first == "-V" || first == "--help" || first == "-h";
    // Here argc is at least 2, and a known first option with argc == 2 has already returned. So
    // when the first word is known, argv[2] exists and is the extra word; for example, "voreldrv
    // --help x" reports 'x'.
    const std::string unexpected = known ? argv[2] : argv[1];
    return {TConsoleAction::UsageError,
            "voreldrv: unexpected argument '" + unexpected + "'\nUsage: voreldrv [--version | --help]\n"};
}
