/*
 * Runs a TSimServer inside the test process and talks to it through a TLine on the link the server
 * publishes, checking the frames it sends back. The tests cover the layout and checksum of each
 * reply, the input the server ignores, how the password and the parameter lock guard writes, and
 * how diagnostic and product texts go onto the wire. The SimReplies fixture starts the server as
 * COM3 before each test. Dir is declared before Server, so it is set up first and torn down last.
 */
#include "SimLine.h"

#include "protocol/Codec.h"
#include "sim/SimServer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Builds an S write request: "S" followed by every parameter in index order, each one followed by
// a comma, e.g. "S1,2,3," for three values.
std::string SBody(const TParameterSet& p)
{
    std::string body = "S";
    for (int i = 0; i < TParameterSet::Count; ++i)
        body += std::to_string(p[i]) + ",";
    return body;
}

class SimReplies : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Server.Start("COM3", &error)) << error;
        // The line is opened on the link only after Start has succeeded.
        Line = std::make_unique<TLine>(Server.LinkPath());
        ASSERT_TRUE(Line->IsOpen());
    }

    TScopedPortDir Dir;
    TSimServer Server;
    std::unique_ptr<TLine> Line;
};

TEST_F(SimReplies, EachQueryAnswersInItsLayoutWithAValidChecksum)
{
    TSimOptions defaults;
    struct Case {
        std::string request;
        char lead;
        size_t fields;       // comma-separated fields; 0 for a text reply
        std::string text;    // expected text of a text reply
    } cases[] = {
        {"O0 ", 'O', 8, ""},
        {"C", 'C', 8, ""},
        {"R", 'R', 15, ""},
        {"M", 'M', 0, defaults.ProductName},
        {"F", 'F', 0, defaults.FirmwareVersion},
        {"D", 'D', 0, "System OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::string reply = Line->Ask(c.request);
        ASSERT_TRUE(IsValidFrame(reply)) << reply;
        EXPECT_EQ(reply.back(), '\r');
        EXPECT_EQ(reply[0], c.lead);
        if (c.fields) {
            EXPECT_EQ(ReplyFields(reply).size(), c.fields);
            // The last comma is five characters from the end; after it come only the checksum and
            // the closing CR.
            EXPECT_EQ(reply[reply.size() - 6], ',');  // every field is followed by a comma
        } else {
            EXPECT_EQ(TextReplyBytes(reply), c.text);
        }
    }
    const std::vector<std::string> status = ReplyFields(Line->Ask("O0 "));
    EXPECT_EQ(status[4], "0");                   // position
    EXPECT_EQ(ParseHexField(status[5]), 0x200u); // at REV: its limit lamp
    EXPECT_EQ(status[6], "0");                   // a board starts locked
    const std::vector<std::string> params = ReplyFields(Line->Ask("R"));
    for (int i = 0; i < TParameterSet::Count; ++i)
        EXPECT_EQ(params[i], std::to_string(defaults.Parameters[i])) << ParameterAtWire(i).Key;
}

TEST_F(SimReplies, IgnoresThePreambleBadChecksumsAndUnknownCommands)
{
    Line->SendRaw("\rVT 99\r");
    Line->SendRaw("C0044\r");          // checksum one off
    Line->SendRaw(BuildFrame("X"));   // no such command
    Line->SendRaw(BuildFrame("Q1"));  // the closing frame has one form only
    // None of the four frames above may get any reply within 100 ms.
    EXPECT_EQ(Line->ReadFor(100ms), "");
    const std::string reply = Line->Ask("C");
    EXPECT_TRUE(IsValidFrame(reply));
    EXPECT_EQ(reply.find('\r'), reply.size() - 1);  // one reply, nothing more
}

TEST_F(SimReplies, PasswordUnlocksAndLocksAndGuardsWrites)
{
    TParameterSet p = Server.Parameters();
    p.Speed = 4200;
    // Field 6 of the status reply is the unlock flag.
    auto unlocked = [&] { return ReplyFields(Line->Ask("O0 "))[6]; };

    EXPECT_EQ(Line->Ask(SBody(p)), BuildFrame("S0"));  // locked: refused
    EXPECT_EQ(Line->Ask("P9999"), BuildFrame("P0"));
    EXPECT_EQ(Line->Ask("E0000"), BuildFrame("E0"));
    EXPECT_EQ(unlocked(), "0");
    EXPECT_EQ(Line->Ask("E1234"), BuildFrame("E1"));
    EXPECT_EQ(unlocked(), "1");
    EXPECT_EQ(Line->Ask(SBody(p)), BuildFrame("S1"));
    EXPECT_EQ(ReplyFields(Line->Ask("R"))[1], "4200");

    p.Hall = 3;  // no such choice
    EXPECT_EQ(Line->Ask(SBody(p)), BuildFrame("S0"));
    EXPECT_EQ(Line->Ask("S1,2,3,"), BuildFrame("S0"));  // too few values

    // While unlocked, P sets a new password, and a colon is allowed in it.
    EXPECT_EQ(Line->Ask("Pab:cd"), BuildFrame("P1"));
    EXPECT_EQ(Line->Ask("E1234"), BuildFrame("E0"));  // the old one no longer opens it, and a wrong one locks
    EXPECT_EQ(unlocked(), "0");
    EXPECT_EQ(Line->Ask("Eab:cd"), BuildFrame("E1"));
    EXPECT_EQ(unlocked(), "1");

    // The parameter lock shows in status field 7, and writes are refused under it even while the
    // board is unlocked.
    Server.SetParamLock(2);
    EXPECT_EQ(ReplyFields(Line->Ask("O0 "))[7], "2");
    EXPECT_EQ(Line->Ask(SBody(Server.Parameters())), BuildFrame("S0"));

    EXPECT_EQ(Line->Ask("Q9999"), BuildFrame("Q1"));  // the console leaving locks the board
    EXPECT_EQ(unlocked(), "0");
}

TEST_F(SimReplies, DiagnosticTextCanBeSetAndIsSentAsLineBytes)
{
    Server.SetDiagnosticText("Error 9: Motor \xC3\xBC" "berhitzt\r");  // UTF-8 in, CR dropped
    const std::string reply = Line->Ask("D");
    ASSERT_TRUE(IsValidFrame(reply));
    // The text goes out with one byte per character, so the two UTF-8 bytes arrive as the single
    // byte 0xFC.
    EXPECT_EQ(TextReplyBytes(reply), "Error 9: Motor \xFC" "berhitzt");
}

TEST(SimRepliesOfOptions, TextsKeepTheirControlCharactersAndStatusCanCountThePolls)
{
    TScopedPortDir dir;
    TSimOptions options;
    // The product name holds an escape sequence, a bell, a line feed and a carriage return.
    options.ProductName = "Box\x1b]0;x\x07\nnext\rline";
    options.CountPolls = true;
    TSimServer server(options);
    ASSERT_TRUE(server.Start("COM3"));
    TLine line(server.LinkPath());
    const std::string product = line.Ask("M");
    ASSERT_TRUE(IsValidFrame(product)) << product;
    EXPECT_EQ(TextReplyBytes(product), "Box\x1b]0;x\x07\nnextline") << "only a carriage return would end the frame";

    std::vector<std::string> counted;
    // With counting on, field 7 of each O reply counts the O queries from 1, and the C in between
    // does not add to it.
    for (const char* request : {"O0 ", "C", "O10 ", "O0 "})
        if (request[0] == 'O')
            counted.push_back(ReplyFields(line.Ask(request)).at(7));
        else
            line.Ask(request);
    EXPECT_EQ(counted, (std::vector<std::string>{"1", "2", "3"}));
    server.SetCountPolls(false);
    EXPECT_EQ(ReplyFields(line.Ask("O0 ")).at(7), "0") << "the parameter lock again";
}

}  // namespace
