// The tool against virtual boards: copying parameters, status rows, moves, passwords,
// signals, usage errors and ports.

#include "CliBoardFixture.h"

#include <csignal>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <termios.h>

namespace {

TEST_F(CliBoard, ParamsGetThenSetCopiesOneBoardToAnother)
{
    TSimOptions reference;
    reference.Parameters = ReferenceSet();
    const auto source = StartBoard("COM5", reference);
    const auto target = StartBoard("COM6");
    const std::string file = PathOf("reference.pa1");

    // The first file save must read back exactly the source board's values.
    const TCliResult get = RunCli({"-p", "COM5", "params", "get", "-o", file});
    ASSERT_EQ(get.ExitCode, 0) << get.Err;
    EXPECT_EQ(ReadParameterFile(file).Values, ReferenceSet());
    // The window's key order, "Saved" first.
    std::ifstream in(file);
    // Collects the key of every line that holds '=', in file order. Sixteen are expected: Saved,
    // then one per ParameterTable entry in table order.
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);)
        if (const size_t equals = line.find('='); equals != std::string::npos)
            keys.push_back(line.substr(0, equals));
    ASSERT_EQ(keys.size(), 16u);
    EXPECT_EQ(keys[0], "Saved");
    for (size_t i = 0; i < ParameterTable.size(); ++i)
        EXPECT_EQ(keys[i + 1], ParameterTable[i].Key);

    // The target starts locked, so --unlock is needed. The input text carries the TSimOptions
    // default password 1234, followed by a line end.
    const TCliResult set = RunCli({"-p", "COM6", "--unlock", "params", "set", file, "--verify"}, "1234\n");
    ASSERT_EQ(set.ExitCode, 0) << set.Err;
    EXPECT_EQ(target->Parameters(), ReferenceSet());
    EXPECT_NE(set.Out.find("verified"), std::string::npos) << set.Out;

    const TCliResult json = RunCli({"-p", "COM6", "params", "get", "--json"});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    // The JSON uses a key order of its own, not the file's, and must match byte for byte,
    // including the final line end.
    EXPECT_EQ(json.Out, "{\"port\":\"COM6\",\"parameters\":{\"Hall\":1,\"Polarity\":1,\"Mode\":0,\"RampUp\":1200,"
                        "\"CanAddr\":7,\"Current\":3000,\"CurrentTimout\":450,\"Speed\":4500,\"MinPower\":15,"
                        "\"MaxPower\":90,\"PosFW\":2000,\"PosMID\":900,\"PosREV\":-100,\"MotorTimeout\":20000,"
                        "\"MiddleBehaviour\":0}}\n");
}

TEST_F(CliBoard, ParamsGetSavesOverItsOwnFileAndNamesTheCauseOfAFailure)
{
    TSimOptions reference;
    reference.Parameters = ReferenceSet();
    const auto source = StartBoard("COM5", reference);
    const auto target = StartBoard("COM6");
    // The second save edits the first one's lines, "Saved" among them.
    const std::string file = PathOf("twice.pa1");
    // Saving twice into the same file must leave the reference values readable after the second
    // run as well.
    for (int run = 0; run < 2; ++run) {
        const TCliResult get = RunCli({"-p", "COM5", "params", "get", "-o", file});
        ASSERT_EQ(get.ExitCode, 0) << get.Err;
        EXPECT_EQ(ReadParameterFile(file).Values, ReferenceSet());
    }

    // A hand-edited file that the tool once saved into "successfully" and then loaded as defaults.
    const std::string edited = PathOf("bench.pa1");
    // The file holds a section line that is never closed and a Speed of 1. After saving into it,
    // setting from it must still yield exactly the reference set.
    std::ofstream(edited, std::ios::binary) << "[Parameters]\r\n[tuned on the bench\r\nSpeed=1\r\n";
    ASSERT_EQ(RunCli({"-p", "COM5", "params", "get", "-o", edited}).ExitCode, 0);
    const TCliResult set = RunCli({"-p", "COM6", "--unlock", "params", "set", edited, "--verify"}, "1234\n");
    ASSERT_EQ(set.ExitCode, 0) << set.Err;
    EXPECT_EQ(target->Parameters(), ReferenceSet());

    const std::string readOnly = PathOf("ro.pa1");
    std::ofstream(readOnly) << "[Parameters]\r\n";
    // Only the owner may read; no write permission is left for the tool.
    fs::permissions(readOnly, fs::perms::owner_read);
    const struct {
        std::string Path;
        const char* Reason;
    } failures[] = {
        {readOnly, "the file is read-only"},
        {"/dev/null", "it is a device, not a regular file"},
        {PathOf("none/x.pa1"), "its folder does not exist"},
    };
    // Each target must fail with exit code 4 and a single exact message naming its cause.
    for (const auto& failure : failures) {
        const TCliResult get = RunCli({"-p", "COM5", "params", "get", "-o", failure.Path});
        EXPECT_EQ(get.ExitCode, 4);
        EXPECT_EQ(get.Err, "Cannot save the parameter file " + failure.Path + ": " + failure.Reason + ".\n");
    }
    // The read-only file still holds its original bytes, so the failed save wrote nothing into it.
    std::ifstream unchanged(readOnly, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(unchanged), {}), "[Parameters]\r\n");
}

TEST_F(CliBoard, ParamsSetRefusesAFileAboveOneMebibyte)
{
    const auto board = StartBoard("COM5");
    const std::string file = PathOf("big.pa1");
    // The filler alone is ParameterFileMaxBytes long, so the two real lines before it push the
    // file over the limit.
    std::ofstream(file, std::ios::binary) << "[Parameters]\r\nSpeed=5\r\n" << std::string(ParameterFileMaxBytes, ';');
    const TCliResult set = RunCli({"-p", "COM5", "--unlock", "params", "set", file}, "1234\n");
    EXPECT_EQ(set.ExitCode, 4);
    EXPECT_EQ(set.Err, "Cannot read the parameter file " + file +
                           ": it is larger than 1 MiB, which no parameter file is; check the name.\n");
    // The refusal comes before any frame starting with S reaches the board.
    EXPECT_FALSE(SentParameters(*board));
}

TEST_F(CliBoard, ParamsSetTakesFileDefaultsAndTheWindowsBounds)
{
    const auto board = StartBoard("COM5");
    const std::string file = PathOf("partial.pa1");
    // CanAddr below its box, Hall past its last item, Speed in hexadecimal, the rest missing.
    std::ofstream(file) << "[Parameters]\r\nCanAddr=0\r\nHall=7\r\nSpeed=0x1388\r\n";
    const TCliResult set = RunCli({"-p", "COM5", "--unlock", "params", "set", file, "--verify"}, "1234\n");
    ASSERT_EQ(set.ExitCode, 0) << set.Err;
    // Parsing empty content gives every file default, which is the base for the keys the file
    // leaves out.
    TParameterSet expected = ParseParameterContent({});  // every default
    // CanAddr 0 is expected to end up as 1.
    expected.CanAddr = 1;
    // For Hall 7 the board is expected to keep its own value, not the file default.
    expected.Hall = DefaultSimParameters().Hall;  // the board's own choice stays
    // 0x1388 is 5000.
    expected.Speed = 5000;
    EXPECT_EQ(board->Parameters(), expected);
    // Each corrected value must be reported on standard error by its name and the value given.
    EXPECT_NE(set.Err.find("CanAddr 0"), std::string::npos) << set.Err;
    EXPECT_NE(set.Err.find("Hall 7"), std::string::npos) << set.Err;
}

TEST_F(CliBoard, ParamsSetThatTheBoardRefusesExitsOneAndChangesNothing)
{
    const std::string file = PathOf("reference.pa1");
    ASSERT_TRUE(WriteParameterFile(file, ReferenceSet(), "today"));
    const struct {
        const char* Name;
        bool Unlock;
        const char* Input;
        int32_t ParamLock;
        const char* Expected;
    } cases[] = {
        {"locked, no --unlock", false, "", 0, "is locked"},
        {"wrong password", true, "4321\n", 0, "did not accept the password"},
        {"parameter lock set", true, "1234\n", 1, "refused the parameters"},
    };
    // Each case builds a fresh board under COM5. The previous board is destroyed at the end of its
    // iteration, and the destructor's Stop frees the name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimOptions options;
        options.ParamLock = c.ParamLock;
        const auto board = StartBoard("COM5", options);
        std::vector<std::string> args = {"-p", "COM5", "params", "set", file};
        if (c.Unlock)
            args.push_back("--unlock");
        const TCliResult set = RunCli(args, c.Input);
        EXPECT_EQ(set.ExitCode, 1) << set.Err;
        EXPECT_NE(set.Err.find(c.Expected), std::string::npos) << set.Err;
        EXPECT_NE(set.Err.find("COM5"), std::string::npos) << set.Err;
        EXPECT_EQ(board->Parameters(), DefaultSimParameters());
        // Only the case with the parameter lock set gets as far as sending a frame that starts
        // with S.
        EXPECT_EQ(c.ParamLock != 0, SentParameters(*board));  // a locked board is not even asked
    }
}

TEST_F(CliBoard, VerifyCatchesABoardThatDropsAValue)
{
    const std::string file = PathOf("reference.pa1");
    ASSERT_TRUE(WriteParameterFile(file, ReferenceSet(), "today"));
    const auto board = StartBoard("COM5");
    board->SetDroppedParameter(1);  // Speed in wire order
    // Without --verify, the board's acknowledgement is taken as success and the exit code is 0,
    // although Speed kept its old value.
    const TCliResult unverified = RunCli({"-p", "COM5", "--unlock", "params", "set", file}, "1234\n");
    EXPECT_EQ(unverified.ExitCode, 0) << unverified.Err;  // the board said yes

    const TCliResult verified = RunCli({"-p", "COM5", "--unlock", "params", "set", file, "--verify"}, "1234\n");
    EXPECT_EQ(verified.ExitCode, 1);
    // With --verify, reading the values back reveals the mismatch: the default 3000 against the
    // 4500 of ReferenceSet, reported on one line.
    EXPECT_NE(verified.Err.find("Speed is 3000, 4500 was written"), std::string::npos) << verified.Err;
    EXPECT_EQ(Lines(verified.Err).size(), 1u) << verified.Err;
}

TEST_F(CliBoard, StatusCsvRowsParseAndFollowTheMotor)
{
    const auto board = StartBoard("COM5");
    // Starts the motor toward FWD so that positions grow from row to row.
    ASSERT_EQ(RunCli({"-p", "COM5", "move", "fwd"}).ExitCode, 0);
    const std::string csv = PathOf("status.csv");
    // A German locale would write decimal commas if the tool used the locale.
    const std::vector<std::string> env = {"LC_ALL=de_DE.UTF-8"};
    // Fifteen rows at 100 ms go into the file and nothing to standard output.
    const TCliResult run = RunCli({"-p", "COM5", "status", "--csv", csv, "--count", "15", "--interval", "100"}, "", env);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    // The second run appends five rows to the same file without a second header: 1 + 15 + 5 = 21
    // lines.
    const TCliResult more = RunCli({"-p", "COM5", "status", "--csv", csv, "--count", "5"}, "", env);
    ASSERT_EQ(more.ExitCode, 0) << more.Err;

    std::ifstream in(csv);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> lines = Lines(all);
    ASSERT_EQ(lines.size(), 21u) << "one header, then the rows of both runs:\n" << all;
    EXPECT_TRUE(StartsWith(lines[0], "time,supply_v,current_a,speed_rpm,power_pct,position,"));
    // Time in UTC with milliseconds, voltage and current with two decimals, then integer fields
    // and seven 0/1 flags. Group 7 is the status bits and group 11 must agree with their FWD limit
    // lamp bit.
    const std::regex row(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z),(-?\d+\.\d\d),(-?\d+\.\d\d),(-?\d+),(-?\d+),(-?\d+),(\d+),([01]),([01]),([01]),([01]),([01]),([01]),([01]),(-?\d+))");
    std::vector<int> positions;
    std::string lastTime;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
        // Timestamps of fixed width compare as strings in time order; the first row is compared
        // against an empty string.
        EXPECT_GE(m[1].str(), lastTime) << "times go forward";
        lastTime = m[1].str();
        positions.push_back(std::stoi(m[6].str()));
        const uint32_t bits = static_cast<uint32_t>(std::stoul(m[7].str()));
        EXPECT_EQ(m[11].str(), (bits & TDRV_Protocol::LimitFwdLamp) ? "1" : "0") << lines[i];
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << all;
    EXPECT_GT(positions.back(), positions.front()) << all;
    // The board has moved on since the last row, so the last logged position can only be at or
    // behind its present one.
    EXPECT_LE(positions.back(), board->Status().Live.Position);
}

TEST_F(CliBoard, MoveWaitEndsWithTheLimitLampAndNeedsSemiAuto)
{
    TSimOptions fast;
    // TimeScale 4 runs the motor four times faster, so the move finishes well within the 30 s
    // timeout.
    fast.TimeScale = 4;
    const auto board = StartBoard("COM5", fast);
    const TCliResult move = RunCli({"-p", "COM5", "move", "fwd", "--wait", "--timeout", "30"});
    ASSERT_EQ(move.ExitCode, 0) << move.Err;
    EXPECT_NE(move.Out.find("FWD reached"), std::string::npos) << move.Out;
    EXPECT_TRUE(board->Status().Live.StatusBits & TDRV_Protocol::LimitFwdLamp);
    // A finished move must rest exactly at PosFW.
    EXPECT_EQ(board->Status().Live.Position, DefaultSimParameters().PosFW);

    // Stopped so that the name COM5 is free for the second board.
    board->Stop();
    TSimOptions manual;
    // Mode 0 replaces the default of 1, so the board is no longer in SemiAuto.
    manual.Parameters.Mode = 0;
    const auto manualBoard = StartBoard("COM5", manual);
    const TCliResult refused = RunCli({"-p", "COM5", "move", "rev"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("SemiAuto"), std::string::npos) << refused.Err;
    // The tool must refuse before it sends the move request.
    for (const TSimFrame& frame : Received(*manualBoard))
        EXPECT_FALSE(StartsWith(frame.Bytes, "O40")) << "no REV command reaches the board";
}

TEST_F(CliBoard, PasswordsTravelOnlyInTheirOneFrame)
{
    TSimOptions options;
    // Differs from the default and holds punctuation, so any trace of it in arguments, output or
    // frames is unmistakable.
    options.Password = "Zq7!pw";
    const auto board = StartBoard("COM5", options);
    const std::string file = PathOf("reference.pa1");
    ASSERT_TRUE(WriteParameterFile(file, ReferenceSet(), "today"));

    const std::vector<std::string> setArgs = {"-p", "COM5", "--unlock", "params", "set", file};
    const std::vector<std::string> changeArgs = {"-p", "COM5", "password", "change"};
    // The input holds the passwords the tool asks for: the current one for set, then the current
    // and the new one for change.
    const TCliResult set = RunCli(setArgs, "Zq7!pw\n");
    ASSERT_EQ(set.ExitCode, 0) << set.Err;
    const TCliResult change = RunCli(changeArgs, "Zq7!pw\nNew-9[x]\n");
    ASSERT_EQ(change.ExitCode, 0) << change.Err;
    const TCliResult unlock = RunCli({"-p", "COM5", "unlock"}, "New-9[x]\n");
    EXPECT_EQ(unlock.ExitCode, 0) << unlock.Err;

    // Neither password may appear in any argument or in the output of any of the three runs.
    for (const std::string secret : {"Zq7!pw", "New-9[x]"}) {
        for (const auto* args : {&setArgs, &changeArgs})
            for (const std::string& word : *args)
                EXPECT_EQ(word.find(secret), std::string::npos);
        for (const TCliResult* result : {&set, &change, &unlock}) {
            EXPECT_EQ(result->Out.find(secret), std::string::npos) << result->Out;
            EXPECT_EQ(result->Err.find(secret), std::string::npos) << result->Err;
        }
    }
    // Per run, each password is in exactly one frame: the old one in E frames (set, change),
    // the new one in the P frame of the change and the E frame of the unlock.
    std::vector<std::string> carriers;
    // Tags every frame that holds a password with which password, the frame's first letter and
    // whether the board sent it. The expected list has no "sent" entry, so the board's replies
    // must carry neither password.
    for (const TSimFrame& frame : board->Frames()) {
        if (frame.Bytes.find("Zq7!pw") != std::string::npos)
            carriers.push_back("old " + frame.Bytes.substr(0, 1) + (frame.Received ? "" : " sent"));
        if (frame.Bytes.find("New-9[x]") != std::string::npos)
            carriers.push_back("new " + frame.Bytes.substr(0, 1) + (frame.Received ? "" : " sent"));
    }
    EXPECT_EQ(carriers, (std::vector<std::string>{"old E", "old E", "new P", "new E"}));

    // A new password with a blank breaks the rule; the tool exits 2 before anything reaches the
    // board.
    const TCliResult bad = RunCli(changeArgs, "New-9[x]\nwith blank\n");
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_NE(bad.Err.find("Nothing was sent"), std::string::npos) << bad.Err;
}

TEST_F(CliBoard, PasswordTypedAtATerminalIsNotEchoed)
{
    const auto board = StartBoard("COM5");
    TPtyPair terminal;
    // The pseudo-terminal is switched to canonical mode with echo, so an echo would show up on the
    // master side unless the tool turns it off.
    termios cooked {};
    ASSERT_EQ(tcgetattr(terminal.Terminal(), &cooked), 0);
    cooked.c_lflag |= ECHO | ICANON;
    cooked.c_iflag |= ICRNL;
    ASSERT_EQ(tcsetattr(terminal.Terminal(), TCSANOW, &cooked), 0);

    TCliProcess cli({"-p", "COM5", "unlock"}, "", {}, terminal.TerminalPath());
    const auto end = std::chrono::steady_clock::now() + 20s;
    // Waits up to 20 s for the prompt before typing, so the password is not typed before the tool
    // is reading it.
    while (cli.ErrSoFar().find("Password for COM5: ") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    // Ends with a carriage return, which ICRNL turns into the line end that canonical mode needs.
    ASSERT_TRUE(terminal.WriteMaster("1234\r"));
    const TCliResult result = cli.Wait(30s);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(terminal.DrainMaster().find("1234"), std::string::npos) << "echoed";
    termios after {};
    ASSERT_EQ(tcgetattr(terminal.Terminal(), &after), 0);
    // After the run, echo must be on again on the terminal.
    EXPECT_TRUE(after.c_lflag & ECHO) << "echo is back on";
}

TEST_F(CliBoard, StopSignalEndsWithTheClosingFrame)
{
    const struct {
        std::vector<std::string> Args;
        int Signal;
        int ExitCode;
        const char* HeldPoll;  // a status request that must be followed by a released one
    } cases[] = {
        {{"-p", "COM5", "status", "--watch"}, SIGINT, 0, nullptr},
        {{"-p", "COM5", "jog", "fwd", "--for", "60"}, SIGTERM, 130, "O1 "},
        {{"-p", "COM5", "move", "fwd", "--wait"}, SIGINT, 130, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[2]);
        const auto board = StartBoard("COM5");
        TCliProcess cli(c.Args);
        // The handshake's own status request is the first; the poll thread's follow.
        const std::string awaited = c.HeldPoll ? c.HeldPoll : "O";
        ASSERT_TRUE(WaitForRequests(*board, awaited, 3, 20s));
        cli.Signal(c.Signal);
        const TCliResult result = cli.Wait(30s);
        // status --watch exits 0 on SIGINT; the other two exit 130.
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        const std::vector<TSimFrame> frames = Received(*board);
        ASSERT_FALSE(frames.empty());
        // Whatever the command, the last frame the board received must start with Q9999.
        EXPECT_TRUE(StartsWith(frames.back().Bytes, "Q9999")) << frames.back().Bytes;
        if (c.HeldPoll) {
            // Finds the last held jog poll and requires an "O0 " poll somewhere after it.
            size_t lastHeld = 0;
            for (size_t i = 0; i < frames.size(); ++i)
                if (StartsWith(frames[i].Bytes, c.HeldPoll))
                    lastHeld = i;
            bool released = false;
            for (size_t i = lastHeld + 1; i < frames.size(); ++i)
                released = released || StartsWith(frames[i].Bytes, "O0 ");
            EXPECT_TRUE(released) << "the jog is released before the closing frame";
        }
    }
}

TEST_F(CliBoard, UsageErrorsExitTwoAndTouchNoBoard)
{
    const auto board = StartBoard("COM5");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"-p", "COM5", "move", "up"},
        {"-p", "COM5", "jog", "fwd"},
        {"-p", "COM5", "status", "--interval", "0"},
        {"-p", "COM5", "status", "--json", "--csv", "-"},
        {"-p", "COM5", "--unlock", "params", "set"},
    };
    for (const auto& args : cases) {
        // Each case must exit 2 with one line on standard error and nothing on standard output.
        const TCliResult result = RunCli(args);
        std::string joined;
        for (const std::string& word : args)
            joined += word + " ";
        EXPECT_EQ(result.ExitCode, 2) << joined;
        EXPECT_EQ(Lines(result.Err).size(), 1u) << joined << result.Err;
        EXPECT_EQ(result.Out, "") << joined;
    }
    // None of the cases sent a single frame to the board.
    EXPECT_TRUE(board->Frames().empty());

    // Help is no error: it exits 0 and prints the usage on standard output.
    const TCliResult help = RunCli({"jog", "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("Usage: voreldrv-cli jog [OPTIONS] DIRECTION"), std::string::npos) << help.Out;
}

TEST_F(CliBoard, PortThatCannotBeOpenedExitsThree)
{
    // The returned directory is used to build the expected messages and to plant a link.
    const std::string dir = UsePrivatePortDirectory();
    const TCliResult missing = RunCli({"-p", "COM9", "info"});
    EXPECT_EQ(missing.ExitCode, 3);
    // The message lists every place that was looked in, and the exit code is 3.
    EXPECT_EQ(missing.Err, "No device is mapped to COM9 (looked for " + dir +
                               "/COM9, /dev/COM9 and /dev/ttyUSB4); plug in the board's adapter.\n");

    // A name that leads to a plain file, and a port directory that others may write in
    // (where anyone could have planted the name), are refused before a byte is sent.
    const std::string planted = PathOf("passwd");
    std::ofstream(planted) << "root:x:0:0::/root:/bin/sh\n";
    // A link in the port directory pointing at an ordinary file. It is removed right after the run
    // so later tests do not meet it.
    ASSERT_EQ(symlink(planted.c_str(), (dir + "/COM10").c_str()), 0);
    const TCliResult file = RunCli({"-p", "COM10", "info"});
    unlink((dir + "/COM10").c_str());
    EXPECT_EQ(file.ExitCode, 3);
    EXPECT_EQ(file.Err, "COM10 leads to " + fs::canonical(planted).string() + ", which is a regular file, not a serial device; it was not opened.\n");

    const auto planter = StartBoard("COM12");
    // Writable by all users only for this one run, and set back to 0700 before any check can fail.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const TCliResult shared = RunCli({"-p", "COM12", "info"});
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    EXPECT_EQ(shared.ExitCode, 3);
    EXPECT_NE(shared.Err.find("The port directory " + dir + " is not used for COM12: other users may write in it"),
              std::string::npos) << shared.Err;
    // The refusal happens before any byte reaches the board published under COM12.
    EXPECT_TRUE(planter->Frames().empty());

    const auto board = StartBoard("COM5");
    // An open of COM5 held by this process makes the tool find the port busy.
    TComm holder;
    ASSERT_TRUE(holder.Open("COM5", false));
    const TCliResult busy = RunCli({"-p", "COM5", "info"});
    EXPECT_EQ(busy.ExitCode, 3);
    EXPECT_NE(busy.Err.find("COM5"), std::string::npos) << busy.Err;
    EXPECT_NE(busy.Err.find("in use by another program"), std::string::npos) << busy.Err;
    holder.Close();

    // A silent board receives but answers nothing, which gives exit code 1, not 3.
    board->SetSilent(true);
    const TCliResult silent = RunCli({"-p", "COM5", "info"});
    EXPECT_EQ(silent.ExitCode, 1);
    EXPECT_NE(silent.Err.find("No board answered on COM5"), std::string::npos) << silent.Err;
}

TEST_F(CliBoard, InfoAndPortsPrintOneJsonObjectPerResult)
{
    const auto board = StartBoard("COM5");
    // A quote, a backslash and a UTF-8 degree sign test JSON escaping: the quote and backslash
    // must come out escaped and the UTF-8 bytes unchanged.
    board->SetDiagnosticText("Motor \"A\" \\ 40\xC2\xB0" "C");
    const TCliResult info = RunCli({"-p", "COM5", "info", "--json"});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    // Everything must be printed as one object on one line.
    ASSERT_EQ(Lines(info.Out).size(), 1u) << info.Out;
    for (const char* member : {"\"product\":\"DCM-24 Drive Controller (virtual)\"", "\"unlocked\":false",
                               "\"mode\":\"SemiAuto\"", "\"diagnostic\":\"Motor \\\"A\\\" \\\\ 40\xC2\xB0" "C\"",
                               "\"PosFW\":1000", "\"counters\":{\"power_on_count\":"})
        EXPECT_NE(info.Out.find(member), std::string::npos) << member << "\n" << info.Out;

    const auto second = StartBoard("COM6");
    const TCliResult ports = RunCli({"ports", "--json"});
    ASSERT_EQ(ports.ExitCode, 0) << ports.Err;
    // Each board's line must carry its name, its link in the port directory and the terminal it
    // stands for, as the server reports them.
    for (const auto* sim : {board.get(), second.get()}) {
        const std::string line = "{\"port\":\"" + sim->Name() + "\",\"device\":\"" + sim->LinkPath()
            + "\",\"target\":\"" + sim->DevicePath() + "\"}";
        EXPECT_NE(ports.Out.find(line + "\n"), std::string::npos) << line << "\n" << ports.Out;
    }
}

}  // namespace
