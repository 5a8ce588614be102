// What the tool writes and how it ends: one exit code per cause, output that could not be
// written never reported as done, board text that cannot reach the terminal raw, and CSV
// files that hold rows or nothing.

#include "CliBoardFixture.h"

#include <fstream>

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CliBoard, EachCauseHasItsOwnExitCode)
{
    const auto board = StartBoard("COM5");
    const auto silent = StartBoard("COM6");
    silent->SetSilent(true);
    const std::string reference = PathOf("reference.pa1");
    ASSERT_TRUE(WriteParameterFile(reference, ReferenceSet(), "today"));
    const struct {
        const char* Cause;
        std::vector<std::string> Args;
        TCliStdout Output;
        int ExitCode;
    } cases[] = {
        {"done", {"-p", "COM5", "info"}, TCliStdout::File, 0},
        {"the board did not answer", {"-p", "COM6", "info"}, TCliStdout::File, 1},
        {"the board refused (locked)", {"-p", "COM5", "params", "set", reference}, TCliStdout::File, 1},
        {"usage", {"-p", "COM5", "move", "up"}, TCliStdout::File, 2},
        {"no such port", {"-p", "COM9", "info"}, TCliStdout::File, 3},
        {"parameter file missing", {"-p", "COM5", "params", "set", PathOf("missing.pa1")}, TCliStdout::File, 4},
        {"parameter file unwritable", {"-p", "COM5", "params", "get", "-o", PathOf("no/x.pa1")}, TCliStdout::File, 4},
        {"CSV file unwritable", {"-p", "COM5", "status", "--csv", PathOf("no/x.csv")}, TCliStdout::File, 4},
        {"info to a full disk", {"-p", "COM5", "info"}, TCliStdout::DevFull, 4},
        {"params get --json to a full disk", {"-p", "COM5", "params", "get", "--json"}, TCliStdout::DevFull, 4},
        {"status --csv - to a full disk", {"-p", "COM5", "status", "--csv", "-"}, TCliStdout::DevFull, 4},
        {"status --json without standard output", {"-p", "COM5", "status", "--json"}, TCliStdout::Closed, 4},
        {"move without standard output", {"-p", "COM5", "move", "stop"}, TCliStdout::Closed, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cause);
        board->ClearFrames();
        const TCliResult result = RunCli(c.Args, "", {}, c.Output);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        if (c.ExitCode != 0) {
            EXPECT_EQ(Lines(result.Err).size(), 1u) << result.Err;
        }
        if (c.Output == TCliStdout::DevFull) {
            EXPECT_EQ(result.Err, "voreldrv-cli: Cannot write the output: the disk is full.\n");
        }
        if (c.Output == TCliStdout::Closed) {
            EXPECT_EQ(result.Err, "voreldrv-cli: Cannot write the output: standard output is closed.\n");
            // Without a guard the board's port would take the closed descriptor and get the output.
            for (const TSimFrame& frame : board->Frames())
                EXPECT_EQ(frame.Bytes.find("COM5"), std::string::npos) << frame.Bytes;
        }
    }
    EXPECT_FALSE(fs::exists(PathOf("no")));

    // The port list has no board to talk to; its output is checked all the same.
    const TCliResult ports = RunCli({"ports"}, "", {}, TCliStdout::DevFull);
    EXPECT_EQ(ports.ExitCode, 4) << ports.Err;
}

TEST_F(CliBoard, BoardTextReachesTheTerminalOnlyAsVisibleEscapes)
{
    TSimOptions options;
    // Retitles the terminal, clears it, and adds a line that a script would take for its own.
    options.ProductName = "Drive \x1b]0;owned\x07 \x1b[2J\nFirmware        FW 9.99";
    const auto board = StartBoard("COM5", options);
    board->SetDiagnosticText("Error \x1b[31m5\x7f");

    const TCliResult info = RunCli({"-p", "COM5", "info"});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    for (const char raw : {'\x1b', '\x07', '\x7f'})
        EXPECT_EQ(info.Out.find(raw), std::string::npos) << "raw control character " << int(raw);
    EXPECT_NE(info.Out.find("Product         Drive \\x1b]0;owned\\x07 \\x1b[2J\\nFirmware        FW 9.99\n"),
              std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("Diagnostic      Error \\x1b[31m5\\x7f\n"), std::string::npos) << info.Out;
    EXPECT_EQ(std::count(info.Out.begin(), info.Out.end(), '\n'), 8 + 1 + 16 + 1 + 9) << info.Out;
    // Times in hours and minutes for people, in seconds for scripts.
    EXPECT_NE(info.Out.find("Power-on time         51 h 00 min\n"), std::string::npos) << info.Out;

    const TCliResult json = RunCli({"-p", "COM5", "info", "--json"});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    EXPECT_NE(json.Out.find("\"product\":\"Drive \\u001b]0;owned\\u0007 \\u001b[2J\\nFirmware        FW 9.99\""),
              std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"power_on_time_s\":1836"), std::string::npos) << json.Out;
}

TEST_F(CliBoard, CsvFileGetsItsHeaderWithTheFirstRowOnly)
{
    const auto silent = StartBoard("COM6");
    silent->SetSilent(true);
    const std::string csv = PathOf("run.csv");
    // A connection that fails leaves no file that holds a header alone.
    EXPECT_EQ(RunCli({"-p", "COM6", "status", "--watch", "--csv", csv}).ExitCode, 1);
    EXPECT_EQ(RunCli({"-p", "COM9", "status", "--watch", "--csv", csv}).ExitCode, 3);
    EXPECT_FALSE(fs::exists(csv));

    // With --json the rows go to the file and the objects to standard output, alike.
    const auto board = StartBoard("COM5");
    const TCliResult both = RunCli({"-p", "COM5", "status", "--count", "3", "--json", "--csv", csv});
    ASSERT_EQ(both.ExitCode, 0) << both.Err;
    const std::vector<std::string> rows = Lines(Contents(csv));
    const std::vector<std::string> objects = Lines(both.Out);
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_TRUE(StartsWith(rows[0], "time,supply_v,"));
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string time = rows[i + 1].substr(0, rows[i + 1].find(','));
        EXPECT_NE(objects[i].find("\"time\":\"" + time + "\""), std::string::npos) << objects[i] << "\n" << rows[i + 1];
    }
}

TEST_F(CliBoard, PortMayBeADevicePathOrAnyComNameOfThePortDirectory)
{
    const auto board = StartBoard("COM5");
    const std::string byPath = RunCli({"-p", board->DevicePath(), "status"}).Out;
    EXPECT_TRUE(StartsWith(byPath, "supply ")) << byPath;

    const std::string named = PortDirectory() + "/COMX";
    ASSERT_EQ(symlink(board->DevicePath().c_str(), named.c_str()), 0);
    const TCliResult byName = RunCli({"-pCOMX", "status"});
    unlink(named.c_str());
    EXPECT_EQ(byName.ExitCode, 0) << byName.Err;

    const TCliResult ports = RunCli({"ports"});
    ASSERT_EQ(ports.ExitCode, 0) << ports.Err;
    EXPECT_NE(ports.Out.find("COM5\t" + board->LinkPath() + " -> " + board->DevicePath() + "\n"), std::string::npos)
        << ports.Out;
}

}  // namespace
