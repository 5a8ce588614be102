/*
 * Tests the faults TSimServer can inject into its replies: each fault once, a fault with a count,
 * faults by probability, silence, swallowed commands, and seeded repeatability. Every test works
 * over a real line opened on the server's link. The server records each frame with a Received flag
 * and a microsecond timestamp. The helpers Sent and ReceivedAt split that record, so timing can be
 * checked against the console's 50 ms wait.
 */
#include "SimLine.h"

#include "protocol/Codec.h"
#include "sim/SimServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The console waits 50 ms for the reply to most requests; a late part must come after that.
constexpr int64_t ConsoleWaitMicros = 50'000;

// Frames the server sent, in recorded order.
std::vector<TSimFrame> Sent(const TSimServer& server)
{
    std::vector<TSimFrame> sent;
    for (const TSimFrame& f : server.Frames())
        if (!f.Received)
            sent.push_back(f);
    return sent;
}

// Time of the first frame the server received, or -1 when none was recorded.
int64_t ReceivedAt(const TSimServer& server)
{
    for (const TSimFrame& f : server.Frames())
        if (f.Received)
            return f.Micros;
    return -1;
}

// True when the far side of the line hangs up within the timeout.
bool HangsUp(const TLine& line, std::chrono::milliseconds timeout)
{
    pollfd pfd {line.Handle(), 0, 0};
    // Incoming data alone does not count; poll must report a hang-up or an error.
    return poll(&pfd, 1, static_cast<int>(timeout.count())) == 1 && (pfd.revents & (POLLHUP | POLLERR));
}

// fs::exists follows the symlink, so a link to a missing device does not count. The error code
// overload keeps a failed check from throwing.
bool WaitForLink(const std::string& path, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ignored;
        if (fs::exists(path, ignored))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Every fault asked for once, on a counters request ("C", eight fields): what reaches
// the line, and that the reply after it is sound again.
TEST(SimFaults, EachFaultShowsUpOnTheLineOnce)
{
    struct Case {
        TSimFault fault;
        std::function<void(TSimServer&, TLine&)> check;
    } cases[] = {
        {TSimFault::NoReply, [](TSimServer& server, TLine& line) {
             // Nothing arrives within 300 ms, and the server recorded nothing sent.
             EXPECT_EQ(line.ReadFor(300ms), "");
             EXPECT_TRUE(Sent(server).empty());
         }},
        {TSimFault::BadChecksum, [](TSimServer&, TLine& line) {
             const std::string reply = line.ReadReply(2000ms);
             ASSERT_GE(reply.size(), 6u);
             EXPECT_FALSE(IsValidFrame(reply)) << reply;
             EXPECT_EQ(reply.back(), '\r');
             // A frame ends with four hex checksum digits and the carriage return, so the body is
             // everything before the last five bytes. The spoiled digits are the true checksum
             // plus one, kept to 16 bits, so 0xFFFF becomes 0000.
             const std::string body = reply.substr(0, reply.size() - 5);
             char digits[5];
             std::snprintf(digits, sizeof digits, "%04X", (FrameChecksum(body) + 1) & 0xFFFF);
             EXPECT_EQ(reply.substr(body.size(), 4), digits);
             // Only the checksum is spoiled; all eight fields are still there.
             EXPECT_EQ(ReplyFields(reply).size(), 8u);
         }},
        {TSimFault::MissingField, [](TSimServer&, TLine& line) {
             const std::string reply = line.ReadReply(2000ms);
             EXPECT_TRUE(IsValidFrame(reply)) << reply;
             // The checksum is valid, but one field is left out.
             EXPECT_EQ(ReplyFields(reply).size(), 7u);
         }},
        {TSimFault::TrailingBytes, [](TSimServer&, TLine& line) {
             const std::string bytes = line.ReadFor(300ms);
             const size_t cr = bytes.find('\r');
             ASSERT_NE(cr, std::string::npos) << bytes;
             EXPECT_TRUE(IsValidFrame(bytes.substr(0, cr + 1))) << bytes;
             // Extra bytes must follow the valid frame's carriage return.
             EXPECT_GT(bytes.size(), cr + 1) << "nothing after the carriage return";
         }},
        {TSimFault::LateReply, [](TSimServer& server, TLine& line) {
             const std::string reply = line.ReadReply(2000ms);
             EXPECT_TRUE(IsValidFrame(reply)) << reply;
             const std::vector<TSimFrame> sent = Sent(server);
             ASSERT_EQ(sent.size(), 1u);
             // The single reply left more than the console's wait after the request arrived.
             EXPECT_GT(sent[0].Micros - ReceivedAt(server), ConsoleWaitMicros);
         }},
        {TSimFault::SplitReply, [](TSimServer& server, TLine& line) {
             const std::string reply = line.ReadReply(2000ms);
             EXPECT_TRUE(IsValidFrame(reply)) << reply;
             const std::vector<TSimFrame> sent = Sent(server);
             ASSERT_EQ(sent.size(), 2u);
             // The first part carries no carriage return, the two parts joined make the whole
             // reply, and the second part arrives too late for the console.
             EXPECT_EQ(sent[0].Bytes.find('\r'), std::string::npos);
             EXPECT_EQ(sent[0].Bytes + sent[1].Bytes, reply);
             EXPECT_GT(sent[1].Micros - ReceivedAt(server), ConsoleWaitMicros);
         }},
        {TSimFault::Unplug, [](TSimServer& server, TLine& line) {
             ASSERT_TRUE(HangsUp(line, 2000ms));
             // Writes fail on the hung-up terminal, and the server sent nothing.
             EXPECT_FALSE(line.Send("C"));
             EXPECT_TRUE(Sent(server).empty());
             // Left to the board, the line comes back after UnplugMs under the same name.
             ASSERT_TRUE(WaitForLink(server.LinkPath(), 5000ms));
             TLine again(server.LinkPath());
             EXPECT_TRUE(IsValidFrame(again.Ask("C"))) << "after the replug";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SimFaultName(c.fault));
        // Each case gets its own directory and server, so no fault carries over into the next
        // case.
        TScopedPortDir dir;
        TSimOptions options;
        // A 200 ms unplug lets the Unplug case see the automatic replug quickly.
        options.UnplugMs = 200;
        TSimServer server(options);
        ASSERT_TRUE(server.Start("COM1"));
        TLine line(server.LinkPath());
        ASSERT_TRUE(line.IsOpen());
        server.InjectFault(c.fault);
        ASSERT_TRUE(line.Send("C"));
        c.check(server, line);
        // The Unplug case already checked a sound reply on its new line.
        if (c.fault != TSimFault::Unplug) {
            // Drains late or trailing bytes so they cannot be read as the next reply.
            line.ReadFor(300ms);  // whatever is still on its way
            EXPECT_TRUE(IsValidFrame(line.Ask("C"))) << "the fault was asked for once";
        }
    }
}

TEST(SimFaults, CountAndProbabilityDecideWhichRepliesGoWrong)
{
    TScopedPortDir dir;
    TSimServer server;
    ASSERT_TRUE(server.Start("COM1"));
    TLine line(server.LinkPath());
    // A count of 2 spoils exactly the next two replies; the third is whole again.
    server.InjectFault(TSimFault::MissingField, 2);
    EXPECT_EQ(ReplyFields(line.Ask("C")).size(), 7u);
    EXPECT_EQ(ReplyFields(line.Ask("C")).size(), 7u);
    EXPECT_EQ(ReplyFields(line.Ask("C")).size(), 8u);

    // Probability 1 spoils every reply until it is set back to 0.
    server.SetFaultProbability(TSimFault::BadChecksum, 1.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(IsValidFrame(line.Ask("C")));
    server.SetFaultProbability(TSimFault::BadChecksum, 0.0);
    EXPECT_TRUE(IsValidFrame(line.Ask("C")));

    server.SetSilent(true);
    EXPECT_EQ(line.Ask("C", 200ms), "");
    server.SetSilent(false);
    EXPECT_TRUE(IsValidFrame(line.Ask("C")));
}

TEST(SimFaults, SwallowedCommandsAreNeitherCarriedOutNorAnsweredWhilePlainPollsAre)
{
    TScopedPortDir dir;
    TSimServer server;
    ASSERT_TRUE(server.Start("COM1"));
    TLine line(server.LinkPath());
    server.InjectFault(TSimFault::SwallowCommands, 2);
    EXPECT_EQ(line.Ask("O10 ", 300ms), "") << "a move";
    // "O0 " carries no command bits, so it is answered and does not use up the count.
    EXPECT_TRUE(IsValidFrame(line.Ask("O0 "))) << "a plain poll does not use up the count";
    EXPECT_TRUE(IsValidFrame(line.Ask("C")));
    // The swallowed move was not carried out.
    EXPECT_FALSE(server.Status().Moving);
    EXPECT_EQ(line.Ask("Z", 300ms), "") << "an encoder reset";
    // The encoder reset used the second swallow, so this move is answered and carried out.
    EXPECT_TRUE(IsValidFrame(line.Ask("O10 "))) << "the count is used up";
    EXPECT_TRUE(server.Status().Moving);
}

// The same seed picks the same replies to spoil, so a run with faults can be repeated.
TEST(SimFaults, TheSeedRepeatsWhichRepliesGoWrong)
{
    // Each run builds its own directory and server and records 24 replies as '.' for sound and 'x'
    // for spoiled.
    auto run = [](uint32_t seed) {
        TScopedPortDir dir;
        TSimOptions options;
        options.Seed = seed;
        options.FaultProbability[static_cast<size_t>(TSimFault::BadChecksum)] = 0.5;
        TSimServer server(options);
        EXPECT_TRUE(server.Start("COM1"));
        TLine line(server.LinkPath());
        std::string pattern;
        for (int i = 0; i < 24; ++i)
            pattern += IsValidFrame(line.Ask("C")) ? '.' : 'x';
        return pattern;
    };
    const std::string first = run(7);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(first.find('.'), std::string::npos) << first;
    EXPECT_NE(first.find('x'), std::string::npos) << first;
    // The test expects seed 8 to give a pattern that differs from seed 7.
    EXPECT_NE(run(8), first);
}

}  // namespace
