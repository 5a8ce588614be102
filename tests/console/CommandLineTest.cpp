/*
 * Checks the console's argument parser. No arguments runs the window, and --version, --help or -h
 * alone gives its text. Any other argument, or a second argument after a valid one, is a usage
 * error that names the argument.
 */
#include "console/CommandLine.h"

#include <gtest/gtest.h>
#include <vector>

TEST(CommandLine, OnlyVersionAndHelpAlone)
{
    struct TCase {
        std::vector<const char*> Arguments;
        TConsoleAction Action;
        const char* Says;  // part of the text printed
    };
    const TCase cases[] = {
        {{}, TConsoleAction::Run, ""},
        {{"--version"}, TConsoleAction::Version, "voreldrv (VorelDRV) 1.07\n"},
        {{"--help"}, TConsoleAction::Help, "no other options"},
        {{"-h"}, TConsoleAction::Help, "Escape stops the motor"},
        {{"--port"}, TConsoleAction::UsageError, "unexpected argument '--port'"},
        {{"COM1"}, TConsoleAction::UsageError, "unexpected argument 'COM1'"},
        {{"--version", "--help"}, TConsoleAction::UsageError, "unexpected argument '--help'"},
    };
    for (const TCase& c : cases) {
        // The program name goes first, as in a real argv. Says need only appear somewhere within
        // Text, so the empty Says of the plain run matches any text.
        std::vector<const char*> argv {"voreldrv"};
        argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
        const TConsoleCommand command = ParseConsoleArguments(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(command.Text);
        EXPECT_EQ(command.Action, c.Action);
        EXPECT_NE(command.Text.find(c.Says), std::string::npos);
    }
}
