/*
 * Tests the tool's command-line parser on its own, with no board involved. A table of argument
 * lists must each yield a named command or a one-line usage error. Further tests check that
 * values, operands and global options land in the parsed result, that help and version requests
 * come back as printed text with no command, and that numbers are read strictly. Each failure
 * prints the joined arguments so the offending row can be found.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommands.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: Command is set for a parse that must succeed, and Error is only looked at
// when Command is null.
struct TParseCase {
    std::vector<std::string> Argv;
    // Compared with EXPECT_STREQ against the parsed command's name, which holds both words for a
    // subcommand such as "params get".
    const char* Command;   // expected command name; null when a usage error is expected
    // Matched as a substring, so a row pins only a fragment of the parser's wording.
    const char* Error;     // part of the expected message when Command is null
};

TEST(CliArgs, CommandLinesAreTakenApartOrRefused)
{
    // The accepted rows cover the port spellings -p X, -pX and --port=X, a device path and even
    // COMX, options after the command, and "--" before an operand that starts with a dash. The
    // refused rows include ttyUSB0 and a COM name with a path appended, both of which must give
    // "no port".
    const TParseCase cases[] = {
        {{"ports"}, "ports", nullptr},
        {{"ports", "--json"}, "ports", nullptr},
        {{"-p", "COM3", "info"}, "info", nullptr},
        {{"-pCOM3", "info"}, "info", nullptr},
        {{"info", "--port=COM3", "--json"}, "info", nullptr},
        {{"-p", "/dev/ttyUSB0", "info"}, "info", nullptr},
        {{"-p", "COMX", "info"}, "info", nullptr},
        {{"-p", "COM3", "params", "get", "-o", "a.pa1"}, "params get", nullptr},
        {{"-p", "COM3", "params", "set", "a.pa1", "--verify", "--unlock"}, "params set", nullptr},
        {{"-p", "COM3", "status", "--watch", "--interval", "250", "--csv", "log.csv"}, "status", nullptr},
        {{"-p", "COM3", "status", "--json", "--csv", "log.csv"}, "status", nullptr},
        {{"-p", "COM3", "move", "fwd", "--wait", "--timeout", "2.5"}, "move", nullptr},
        {{"-p", "COM3", "jog", "rev", "--for", "0.5"}, "jog", nullptr},
        {{"-p", "COM3", "password", "change"}, "password change", nullptr},
        {{"-p", "COM3", "params", "set", "--", "-odd-name.pa1"}, "params set", nullptr},

        {{}, nullptr, "no command"},
        {{"frobnicate"}, nullptr, "unknown command 'frobnicate'"},
        {{"params"}, nullptr, "'params' needs get or set"},
        {{"info"}, nullptr, "needs the port"},
        {{"-p", "ttyUSB0", "info"}, nullptr, "no port"},
        {{"-p", "COM3/../x", "info"}, nullptr, "no port"},
        {{"-p", "COM3", "-p", "COM4", "info"}, nullptr, "given twice"},
        {{"-p", "COM3", "info", "extra"}, nullptr, "unexpected argument 'extra'"},
        {{"-p", "COM3", "params", "set"}, nullptr, "FILE is required"},
        {{"-p", "COM3", "move", "up"}, nullptr, "one of fwd, mid, rev, stop"},
        {{"-p", "COM3", "jog", "fwd"}, nullptr, "needs --for"},
        {{"-p", "COM3", "jog", "fwd", "--for", "0"}, nullptr, "--for needs"},
        {{"-p", "COM3", "jog", "fwd", "--for", "1e3"}, nullptr, "--for needs"},
        {{"-p", "COM3", "jog", "fwd", "--for", "601"}, nullptr, "--for needs"},
        {{"-p", "COM3", "status", "--interval", "-5"}, nullptr, "--interval needs"},
        {{"-p", "COM3", "status", "--interval", "10ms"}, nullptr, "--interval needs"},
        {{"-p", "COM3", "status", "--interval"}, nullptr, "--interval"},
        {{"-p", "COM3", "status", "--interval", "5", "--interval", "6"}, nullptr, "--interval is given twice"},
        {{"-p", "COM3", "info", "--wait"}, nullptr, "unknown option '--wait' for 'info'"},
        {{"-p", "COM3", "move", "fwd", "--json"}, nullptr, "--json applies to the reading commands"},
        {{"-p", "COM3", "status", "--json", "--csv", "-"}, nullptr, "both write to standard output"},
        {{"-p", "COM3", "info", "--json=no"}, nullptr, "json"},
        {{"ports", "--unlock"}, nullptr, "--unlock applies"},
        {{"-p", "COM3", "unlock", "--password", "1234"}, nullptr, "unknown option '--password'"},
    };
    for (const TParseCase& c : cases) {
        // Built with a trailing blank after each word and used only to label failure messages.
        std::string joined;
        for (const std::string& word : c.Argv)
            joined += word + " ";
        std::string error;
        const std::optional<TCliArgs> args = ParseCommandLine(c.Argv, error);
        if (c.Command) {
            // ASSERT inside the loop ends the whole test at the first failing accepted row.
            ASSERT_TRUE(args) << joined << ": " << error;
            ASSERT_NE(args->Command, nullptr) << joined;
            EXPECT_STREQ(args->Command->Name, c.Command) << joined;
        } else {
            EXPECT_FALSE(args) << joined;
            EXPECT_NE(error.find(c.Error), std::string::npos) << joined << ": " << error;
            // A usage error must fit on one line; the board suite counts lines of standard error
            // for the same reason.
            EXPECT_EQ(error.find('\n'), std::string::npos) << joined << ": " << error;
        }
    }
}

TEST(CliArgs, ValuesOperandsAndGlobalsLandWhereTheCommandLooksForThem)
{
    std::string error;
    // Options before and after the operand all land in the parsed result: Port, Unlock and the
    // command's own --verify. Only the file name is left as an operand.
    const auto args = ParseCommandLine({"params", "set", "--port", "COM12", "ref.pa1", "--unlock", "--verify"}, error);
    ASSERT_TRUE(args) << error;
    EXPECT_EQ(args->Port, "COM12");
    EXPECT_TRUE(args->Unlock);
    EXPECT_TRUE(args->Has("--verify"));
    EXPECT_EQ(args->Operands, std::vector<std::string>{"ref.pa1"});

    // The --name=value form keeps the text after '=' as it is, so "-" is taken as a value and not
    // as an option.
    const auto status = ParseCommandLine({"-p", "COM1", "status", "--csv=-", "--interval=250"}, error);
    ASSERT_TRUE(status) << error;
    // An option that is absent reads as false through Has, and Json stays false when only --csv is
    // given.
    EXPECT_EQ(status->Value("--csv"), "-");
    EXPECT_EQ(status->Value("--interval"), "250");
    EXPECT_FALSE(status->Has("--watch"));
    EXPECT_FALSE(status->Json);
}

TEST(CliArgs, HelpAndVersionAreAnsweredWithoutACommand)
{
    const struct {
        std::vector<std::string> Argv;
        // A fragment of Print; a row passes when Command is null and Print contains it.
        const char* Expected;  // part of the text printed
    } cases[] = {
        {{"--help"}, "Usage: voreldrv-cli [OPTIONS] [SUBCOMMAND]"},
        {{"help"}, "  130  interrupted by Ctrl-C"},
        {{"--help"}, "one more try after 300 ms"},
        {{"params", "--help"}, "Usage: voreldrv-cli params [OPTIONS] [SUBCOMMAND]"},
        {{"help", "params", "set"}, "Usage: voreldrv-cli params set [OPTIONS] FILE"},
        {{"-p", "COM3", "jog", "fwd", "--help"}, "Usage: voreldrv-cli jog [OPTIONS] DIRECTION"},
        {{"move", "-h"}, "Also takes -p PORT (needed), --unlock;"},
        {{"--version"}, "voreldrv-cli 1.07\n"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto args = ParseCommandLine(c.Argv, error);
        ASSERT_TRUE(args) << c.Argv[0] << ": " << error;
        EXPECT_EQ(args->Command, nullptr);
        EXPECT_NE(args->Print.find(c.Expected), std::string::npos) << args->Print;
    }
    // Every command table entry must be mentioned in ToolHelp by its first word, so "params get"
    // and "params set" both look for "params".
    for (const TCliCommand& command : CliCommands()) {
        const std::string name = command.Name;
        // When the name has no blank, find gives npos and substr keeps the whole name.
        EXPECT_NE(ToolHelp().find(name.substr(0, name.find(' '))), std::string::npos) << name;
    }
    std::string error;
    // help followed by a name that is not a command is a usage error, not help.
    EXPECT_FALSE(ParseCommandLine({"help", "nothing"}, error));
    EXPECT_NE(error.find("no command 'nothing'"), std::string::npos) << error;
}

TEST(CliArgs, NumbersAreReadWithoutLocaleOrSlack)
{
    // A value above the bound given (1000 against 999), a leading blank or an explicit plus sign
    // is refused.
    EXPECT_EQ(ParsePositive("100", 1000), 100);
    EXPECT_FALSE(ParsePositive("1000", 999));
    EXPECT_FALSE(ParsePositive(" 5", 10));
    EXPECT_FALSE(ParsePositive("+5", 10));
    EXPECT_EQ(ParseSeconds("0.5", 10), 0.5);
    EXPECT_EQ(ParseSeconds("2", 10), 2.0);
    // A decimal comma and the words inf and nan are refused, so the result does not depend on the
    // locale and is always finite.
    EXPECT_FALSE(ParseSeconds("0,5", 10));
    EXPECT_FALSE(ParseSeconds("inf", 10));
    EXPECT_FALSE(ParseSeconds("nan", 10));
}

}  // namespace
