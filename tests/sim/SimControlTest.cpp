/*
 * Tests TSimControl, the text command interface, against a running TSimServer published as "COM3".
 * A raw line on its link shows the effect of each command. Execute returns text and a Quit flag.
 * Answers begin with "ok" or "error: " and fit on one line. Commands change replies, locks, delays
 * and the diagnostic text, and unplug and replug take the line away and give it back.
 */
#include "SimLine.h"

#include "protocol/Codec.h"
#include "sim/SimControl.h"
#include "sim/SimServer.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace {

using namespace std::chrono_literals;

class SimControlTest : public ::testing::Test {
protected:
    // Dir is declared before Server, so the port directory variable is set before the server
    // starts. On destruction the directory goes last, after the line, the control and the server.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Server.Start("COM3", &error)) << error;
        Line = std::make_unique<TLine>(Server.LinkPath());
        ASSERT_TRUE(Line->IsOpen());
    }

    std::string Do(const std::string& command) { return Control.Execute(command).Text; }
    // A plain status poll with no command bits; fields 6 and 7 show the lock and parameter lock
    // states.
    std::vector<std::string> Status() { return ReplyFields(Line->Ask("O0 ")); }

    TScopedPortDir Dir;
    TSimServer Server;
    TSimControl Control{Server};
    std::unique_ptr<TLine> Line;
};

TEST_F(SimControlTest, EachCommandAnswersOkOrAnError)
{
    const struct {
        const char* command;
        bool ok;
    } cases[] = {
        {"fault no-reply", true}, {"fault split-reply 3", true}, {"probability bad-checksum 0.5", true},
        {"probability bad-checksum 0", true}, {"silent off", true}, {"text Hallo Welt", true},
        {"text auto", true}, {"lock", true}, {"unlock", true}, {"param-lock -2", true},
        {"delay 0", true}, {"status", true}, {"  help \r", true}, {"replug", true},
        {"\vunlock\f", true},  // the blanks of a parameter file line are blanks here too
        {"fault swallow-commands 2", true}, {"count-polls on", true}, {"count-polls off", true},
        {"count-polls maybe", false},
        {"fault", false}, {"fault nope", false}, {"fault no-reply 0", false}, {"fault no-reply x", false},
        {"probability late-reply 2", false}, {"probability late-reply", false}, {"silent maybe", false},
        {"text", false}, {"param-lock x", false}, {"delay -5", false}, {"delay 70000", false},
        {"frobnicate", false}, {"lock now", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const TSimControlAnswer answer = Control.Execute(c.command);
        // rfind at position 0 checks that the answer begins with the expected prefix.
        EXPECT_EQ(answer.Text.rfind(c.ok ? "ok" : "error: ", 0), 0u) << answer.Text;
        EXPECT_EQ(answer.Text.find('\n'), std::string::npos);
        EXPECT_FALSE(answer.Quit);
    }
    // An empty command gets an empty answer rather than an error.
    EXPECT_EQ(Do(""), "");
    EXPECT_TRUE(Control.Execute("quit").Quit);
}

TEST_F(SimControlTest, StatusShowsTheDiagnosticTextsControlCharactersAsEscapes)
{
    EXPECT_EQ(Do("text Error \x1b[2J5\x07"), "ok");
    const std::string status = Do("status");
    // ESC and BEL appear as \x1b and \x07 escapes, and no raw ESC byte reaches the answer.
    EXPECT_NE(status.find("text=\"Error \\x1b[2J5\\x07\""), std::string::npos) << status;
    EXPECT_EQ(status.find('\x1b'), std::string::npos);
}

TEST_F(SimControlTest, ALongUnknownCommandIsEchoedCutBetweenCharacters)
{
    // The echo keeps 60 bytes; an "é" at bytes 60 and 61 must go whole, not in half.
    const std::string typed = std::string(59, 'x') + "\xC3\xA9" + "yyy";
    const std::string answer = Do(typed);
    // The 59 x's take bytes 0 to 58, and "é" takes bytes 59 and 60; cutting at 60 would split it,
    // so it is dropped whole and only 59 bytes are echoed.
    EXPECT_EQ(answer, "error: unknown command \"" + std::string(59, 'x') + "...\"; type help");
    // Cut within plain text, it keeps all 60 bytes.
    EXPECT_EQ(Do(std::string(70, 'z')), "error: unknown command \"" + std::string(60, 'z') + "...\"; type help");
}

TEST_F(SimControlTest, CommandsChangeWhatTheBoardSends)
{
    EXPECT_EQ(Do("fault no-reply 2"), "ok no-reply for the next 2 replies");
    // The short 200 ms timeout keeps the expected silences quick; the third request is answered
    // again.
    EXPECT_EQ(Line->Ask("C", 200ms), "");
    EXPECT_EQ(Line->Ask("C", 200ms), "");
    EXPECT_TRUE(IsValidFrame(Line->Ask("C")));

    Do("silent on");
    EXPECT_EQ(Line->Ask("C", 200ms), "");
    Do("silent off");
    Do("probability bad-checksum 1");
    EXPECT_FALSE(IsValidFrame(Line->Ask("C")));
    Do("probability bad-checksum 0");
    EXPECT_TRUE(IsValidFrame(Line->Ask("C")));

    Do("text Motor  warm");
    // Inner blanks of the text are kept as typed.
    EXPECT_EQ(TextReplyBytes(Line->Ask("D")), "Motor  warm");

    // The board starts locked, which shows as "0" in field 6.
    EXPECT_EQ(Status()[6], "0");
    Do("unlock");
    EXPECT_EQ(Status()[6], "1");
    Do("lock");
    EXPECT_EQ(Status()[6], "0");
    Do("param-lock 5");
    EXPECT_EQ(Status()[7], "5");

    Do("delay 150");
    // With the recorded frames cleared, only this request and its reply remain, and the reply must
    // follow at least 150000 µs after the request.
    Server.ClearFrames();
    EXPECT_TRUE(IsValidFrame(Line->Ask("C", 2000ms)));
    const std::vector<TSimFrame> frames = Server.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_GE(frames[1].Micros - frames[0].Micros, 150'000);
}

TEST_F(SimControlTest, UnplugAndReplugAreReportedInTheStatus)
{
    // The status line shows the link name pointing at the device path, the lock state and the
    // default text.
    const std::string device = Server.DevicePath();
    const std::string status = Do("status");
    EXPECT_NE(status.find("COM3 -> " + device), std::string::npos) << status;
    EXPECT_NE(status.find(" locked "), std::string::npos) << status;
    EXPECT_NE(status.find("text=\"System OK\""), std::string::npos) << status;

    EXPECT_EQ(Do("unplug"), "ok COM3 unplugged");
    // Events are 0, but poll still reports a hang-up, so a result of 1 means the far side closed.
    pollfd pfd {Line->Handle(), 0, 0};
    EXPECT_EQ(poll(&pfd, 1, 2000), 1);  // the far side hung up
    EXPECT_NE(Do("status").find("(unplugged)"), std::string::npos);
    // Unplugging twice is an error.
    EXPECT_EQ(Do("unplug").rfind("error: ", 0), 0u);

    const std::string replugged = Do("replug");
    // The device path is read again after the replug, because the answer must name the current
    // one.
    EXPECT_EQ(replugged, "ok COM3 -> " + Server.DevicePath());
    // The old line stays dead; a new handle on the same link name gets a sound reply.
    TLine again(Server.LinkPath());
    EXPECT_TRUE(IsValidFrame(again.Ask("C")));
}

}  // namespace
