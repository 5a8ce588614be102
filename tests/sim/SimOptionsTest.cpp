/*
 * Checks ParseSimCommandLine, which turns the simulator's argument list and a password value into
 * either a TSimCommandLine or an error text. The Parse helper wraps it and fails the test unless
 * exactly one of the two comes back, so each test can look at the options alone. The tests cover
 * the state with no arguments, every accepted option in both spellings, a table of refused usages
 * with the text each error must carry, where the password comes from without its value reaching an
 * error, and how a parameter file and single --param values combine.
 */
#include "SimLine.h"

#include "parameterfile/ParameterFile.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Args = std::vector<std::string>;

// passwordVariable is handed through as the value of the password variable, so a test can set it
// without touching the real environment; nullptr means it is unset.
std::optional<TSimCommandLine> Parse(const Args& args, const char* passwordVariable = nullptr)
{
    std::string error;
    std::optional<TSimCommandLine> result = ParseSimCommandLine(args, passwordVariable, error);
    // A result and an error text must never both be present or both be missing; on failure the
    // error text is printed.
    EXPECT_EQ(result.has_value(), error.empty()) << error;
    return result;
}

TEST(SimOptions, NoArgumentsGiveABoardAsItStartsOnCom1)
{
    // The port name, lock state and password have fixed expected values, while parameters and seed
    // must equal those of a default-constructed TSimOptions.
    const std::optional<TSimCommandLine> c = Parse({});
    ASSERT_TRUE(c);
    const TSimOptions defaults;
    EXPECT_EQ(c->Name, "COM1");
    EXPECT_FALSE(c->Help);
    EXPECT_TRUE(c->Options.Locked);
    EXPECT_EQ(c->Options.Password, "1234");
    EXPECT_EQ(c->Options.Parameters, defaults.Parameters);
    EXPECT_EQ(c->Options.Seed, defaults.Seed);
}

TEST(SimOptions, EveryOptionSetsItsPartOfTheStartingState)
{
    // Mixes the "--name value" and "--name=value" spellings, gives a negative --param-lock, a
    // non-ASCII product name, the largest 32-bit seed, and --fault three times for different
    // faults, so every field gets a value that differs from its default.
    const std::optional<TSimCommandLine> c =
        Parse({"COM12", "--unlocked", "--param-lock", "-3", "--product=Box \xC3\xA4", "--firmware", "FW 9",
               "--delay", "25", "--fault", "late-reply=0.25", "--fault=no-reply=1", "--seed", "4294967295",
               "--time-scale", "2.5", "--log", "/tmp/frames.log", "--unplug-ms=50", "--count-polls",
               "--fault", "swallow-commands=1"});
    ASSERT_TRUE(c);
    const TSimOptions& o = c->Options;
    EXPECT_EQ(c->Name, "COM12");
    EXPECT_FALSE(o.Locked);
    EXPECT_EQ(o.ParamLock, -3);
    EXPECT_EQ(o.ProductName, "Box \xC3\xA4");
    EXPECT_EQ(o.FirmwareVersion, "FW 9");
    EXPECT_EQ(o.ReplyDelayMs, 25);
    EXPECT_EQ(o.FaultProbability[static_cast<size_t>(TSimFault::LateReply)], 0.25);
    EXPECT_EQ(o.FaultProbability[static_cast<size_t>(TSimFault::NoReply)], 1.0);
    // A fault that was never named keeps probability 0.
    EXPECT_EQ(o.FaultProbability[static_cast<size_t>(TSimFault::BadChecksum)], 0.0);
    // 4294967295 is 2^32-1 and is accepted; 4294967296 is refused in the next test.
    EXPECT_EQ(o.Seed, 4294967295u);
    EXPECT_EQ(o.TimeScale, 2.5);
    EXPECT_EQ(o.LogPath, "/tmp/frames.log");
    EXPECT_EQ(o.UnplugMs, 50);
    EXPECT_TRUE(o.CountPolls);
    EXPECT_EQ(o.FaultProbability[static_cast<size_t>(TSimFault::SwallowCommands)], 1.0);

    // --help is accepted with no port name.
    ASSERT_TRUE(Parse({"--help"}));
    EXPECT_TRUE(Parse({"-h"})->Help);
    EXPECT_TRUE(Parse({"COM3", "--version"})->Version);
    // The version text includes its trailing newline.
    EXPECT_EQ(SimVersion(), "voreldrv-sim 1.07\n");
    EXPECT_TRUE(Parse({"--unlocked", "--locked"})->Options.Locked);  // the last one counts
}

// Each case must make the parse fail, and its error text must contain the given piece, most often
// the option or port name that was wrong.
TEST(SimOptions, BadUsageIsRefusedWithAMessage)
{
    const struct {
        Args args;
        const char* message;  // part of the error text
    } cases[] = {
        {{"--delay", "x"}, "--delay"},
        {{"--delay", "-1"}, "--delay"},
        {{"--delay", "60001"}, "--delay"},
        {{"--delay", "1.5"}, "--delay"},
        {{"--delay"}, "needs a value"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--time-scale", "0"}, "--time-scale"},
        {{"--time-scale", "nan"}, "--time-scale"},
        {{"--time-scale", "1,5"}, "--time-scale"},  // the locale's comma is no decimal point here
        {{"--time-scale", "1e9"}, "--time-scale"},
        {{"--param-lock", "2x"}, "--param-lock"},
        {{"--param-lock", "99999999999"}, "--param-lock"},
        {{"--unplug-ms", "0"}, "--unplug-ms"},
        {{"--fault", "no-reply"}, "--fault"},
        {{"--fault", "nope=0.5"}, "--fault"},
        {{"--fault", "no-reply=1.5"}, "--fault"},
        {{"--fault", "no-reply="}, "--fault"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--password", "1234"}, "unknown option --password"},
        {{"-x"}, "unknown option -x"},
        {{"--count-polls=no"}, "count-polls"},
        {{"COM1", "COM2"}, "only one port name"},
        {{"COM0"}, "COM0"},
        {{"com1"}, "com1"},
        {{"LPT1"}, "LPT1"},
        {{"COM1/../x"}, "COM1/../x"},
        {{"--parameters", "/nonexistent/board.pa1"}, "/nonexistent/board.pa1"},
        {{"--parameters", "/tmp"}, "/tmp"},
        {{"--param", "speed=100"}, "--param"},
        {{"--param", "Speed"}, "--param"},
        {{"--param", "Speed=fast"}, "--param"},
        {{"--password-file", "/nonexistent/secret"}, "/nonexistent/secret"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        // Labels any failure with the case's arguments.
        SCOPED_TRACE(joined);
        std::string error;
        EXPECT_FALSE(ParseSimCommandLine(c.args, nullptr, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The password is taken from the first line of the file without its CR LF, and the file wins over
// the variable.
TEST(SimOptions, PasswordComesFromAFileOrTheEnvironmentAndIsNeverEchoed)
{
    TScopedPortDir scratch;
    const std::string file = scratch.Path() + "/password";
    const std::string blank = scratch.Path() + "/blank";
    // The first line ends in CR LF and a second line follows; only "s3cr:t" must be taken.
    std::ofstream(file) << "s3cr:t\r\nsecond line\n";
    std::ofstream(blank) << "with blank\n";

    EXPECT_EQ(Parse({"--password-file", file})->Options.Password, "s3cr:t");
    EXPECT_EQ(Parse({}, "fromenv")->Options.Password, "fromenv");
    EXPECT_EQ(Parse({"--password-file=" + file}, "fromenv")->Options.Password, "s3cr:t");

    std::string error;
    EXPECT_FALSE(ParseSimCommandLine({"--password-file", blank}, nullptr, error));
    // A refused password file must not have its contents quoted in the error.
    EXPECT_EQ(error.find("with blank"), std::string::npos) << error;
    // A refused password from the variable is not quoted either, but the variable's name is, so
    // the user knows where it came from.
    EXPECT_FALSE(ParseSimCommandLine({}, "twelve-chars", error));
    EXPECT_EQ(error.find("twelve-chars"), std::string::npos) << error;
    EXPECT_NE(error.find(SimPasswordVariable), std::string::npos) << error;
    // An empty value in the variable is refused as well.
    EXPECT_FALSE(ParseSimCommandLine({}, "", error));
}

TEST(SimOptions, ParametersComeFromAParameterFile)
{
    TScopedPortDir scratch;
    const std::string path = scratch.Path() + "/board.pa1";
    TParameterSet values = DefaultSimParameters();
    values.Speed = 1234;
    values.PosFW = 777;
    values.MiddleBehaviour = 0;
    // Three values differ from DefaultSimParameters, so a match proves that the file was read
    // rather than the defaults kept.
    ASSERT_TRUE(WriteParameterFile(path, values, "saved"));
    const std::optional<TSimCommandLine> c = Parse({"--parameters", path});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Options.Parameters, values);

    // Single values count over the file's, wherever they stand.
    const std::optional<TSimCommandLine> mixed = Parse({"--param", "Speed=2500", "--parameters", path,
                                                        "--param=PosREV=-40"});
    ASSERT_TRUE(mixed);
    // Both --param values win, whether they stand before or after --parameters.
    values.Speed = 2500;
    values.PosREV = -40;
    EXPECT_EQ(mixed->Options.Parameters, values);

    // A file above the size of any parameter file is refused, not taken as defaults.
    const std::string big = scratch.Path() + "/big.pa1";
    // A header and one valid line, then ParameterFileMaxBytes filler bytes, so the file is just
    // over the limit even though its start would parse.
    std::ofstream(big, std::ios::binary) << "[Parameters]\r\nSpeed=5\r\n" << std::string(ParameterFileMaxBytes, ';');
    std::string error;
    EXPECT_FALSE(ParseSimCommandLine({"--parameters", big}, "", error));
    EXPECT_EQ(error, "cannot read the parameter file " + big + ": it is larger than 1 MiB, which no parameter file is");
}

}  // namespace
