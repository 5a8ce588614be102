// Every exchange of the protocol object, through its real serial port, against replies
// the fuzzer makes up.
//
// Input: the first line names the operations, separated by blanks:
//   +  Connect        O  PollStatus      C  ReadCounters    D  ReadErrorText
//   R  ReadParameters S  WriteParameters Z  ResetEncoder    Q  Disconnect
//   E<password> EnterPassword   P<password> SetPassword   B<hex> sets CommandBits
// Every further line is the board's reply to the next request frame, as raw bytes (an
// empty line: no reply); a line that begins with '=' is a body that gets its right
// checksum and carriage return, so that the fuzzer reaches the field rules.
//
// The board sits on fuzz/MemoryLine, a serial line in memory under the port's own
// functions; the protocol's sleep seam takes each request frame and puts the next reply
// right after it, so the exchange's one read finds it. After each operation the record is
// compared with fuzz/RecordModel, which applies the reply rules to the bytes the read must
// have got.

#include "fuzz/MemoryLine.h"
#include "fuzz/RecordModel.h"
#include "fuzz/Reference.h"
#include "fuzz/Require.h"
#include "protocol/Protocol.h"

#include <deque>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr const char* PortName = "COM7";
constexpr size_t MaxOperations = 24;
constexpr size_t MaxReplyBytes = 300;
// A pseudo-terminal holds 4096 unread bytes, and the line keeps to that: a reply that
// would not fit is not sent.
constexpr size_t MaxUnreadBytes = 4000;

// One request frame as the board saw it, with the outcome its reply must have had.
struct TRequest {
    std::string Body;
    bool Succeeds = false;
};

// The board's end of the line, driven from the protocol's sleep seam on the thread that
// runs the operations.
class TFuzzLine {
public:
    TFuzzLine() { MemoryLine().PortName = PortName; }

    void Begin(std::deque<std::string> replies)
    {
        Owner = std::this_thread::get_id();
        Replies = std::move(replies);
        MemoryLine().Clear();
        Written.clear();
        Unread.clear();
        Seen.clear();
        Model.Reset();
    }

    // The sleep seam: answers each complete request frame that arrived since the last wait.
    void Wait(int)
    {
        if (std::this_thread::get_id() != Owner)
            return;  // the protocol's idle worker, stopped right after construction
        Written += std::exchange(MemoryLine().ToBoard, {});
        size_t cr;
        while ((cr = Written.find('\r')) != std::string::npos) {
            const std::string frame = Written.substr(0, cr + 1);
            Written.erase(0, cr + 1);
            // The preamble's bytes are no frame and get no answer.
            if (Reference::ValidFrame(frame))
                Answer(frame.substr(0, frame.size() - 5));
        }
    }

    size_t RepliesLeft() const { return Replies.size(); }

    // The requests since the last call.
    std::vector<TRequest> TakeRequests() { return std::exchange(Seen, {}); }

    TRecordModel Model;

private:
    void Answer(const std::string& body)
    {
        const char letter = body[0];
        // Which exchanges clear the buffers before their request, and how much each reads.
        const bool purges = std::string_view("OCRSMF").find(letter) != std::string_view::npos;
        const size_t limit = std::string_view("OCDRMF").find(letter) != std::string_view::npos ? 100
                           : (letter == 'S' || letter == 'P')                              ? 200
                                                                                           : 0;
        if (purges)
            Unread.clear();
        std::string reply;
        if (!Replies.empty()) {
            reply = std::move(Replies.front());
            Replies.pop_front();
        }
        if (Unread.size() + reply.size() > MaxUnreadBytes)
            reply.clear();
        MemoryLine().ToHost += reply;
        Unread += reply;
        std::string read = Unread.substr(0, limit);
        Unread.erase(0, limit);
        if (letter == 'Q')
            Model.Reset();  // Disconnect clears the record after its closing frame
        Seen.push_back({body, Model.Apply(letter, read)});
    }

    std::thread::id Owner;
    std::deque<std::string> Replies;
    std::string Written;  // bytes from the protocol not yet part of a whole frame
    std::string Unread;   // bytes waiting on the protocol's side of the line
    std::vector<TRequest> Seen;
};

TFuzzLine& Line()
{
    static TFuzzLine line;
    return line;
}

// One protocol object for the whole run: starting and joining a thread per input would cost
// more than the exchanges. Its poll loop is stopped, so each exchange runs on this thread.
TDRV_Protocol& Protocol()
{
    static TDRV_Protocol* protocol = [] {
        auto* p = new TDRV_Protocol([](int ms) { Line().Wait(ms); });
        p->StopWorker();
        return p;
    }();
    return *protocol;
}

std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string Letters(const std::vector<TRequest>& requests)
{
    std::string letters;
    for (const TRequest& r : requests)
        letters += r.Body[0];
    return letters;
}

std::string UpperHex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// A password reaches the line only without control characters.
bool Sendable(std::string_view password)
{
    for (char c : password)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The S request body the record's parameters make.
std::string WriteBody(const TParameterSet& p)
{
    std::string body = "S";
    for (int i = 0; i < TParameterSet::Count; ++i)
        body += std::to_string(p[i]) + ",";
    return body;
}

// Runs one operation and checks the requests it sent, its result and the record after it.
void RunOperation(TDRV_Protocol& protocol, TFuzzLine& line, uint32_t& commandBits, const std::string& token)
{
    const char op = token[0];
    const std::string argument = token.substr(1);
    if (op == 'B') {
        const uint32_t bits = Reference::Hex(argument);
        protocol.CommandBits = bits;
        commandBits = bits;
        return;
    }
    if (std::string_view("OCDRSEPZQ").find(op) != std::string_view::npos && !protocol.Comm.IsOpen())
        Require(protocol.Comm.Open(PortName, false), "the line opens as a port");

    const bool wasConnected = protocol.Connected;
    const TParameterSet parameters = protocol.ParameterSet;
    bool result = false;
    std::string expectedLetters;
    bool expected = false;
    switch (op) {
    case '+': result = protocol.Connect(PortName); break;
    case 'O': result = protocol.PollStatus(); break;
    case 'C': result = protocol.ReadCounters(); break;
    case 'D': result = protocol.ReadErrorText(); break;
    case 'R': result = protocol.ReadParameters(); break;
    case 'S': result = protocol.WriteParameters(); break;
    case 'E': result = protocol.EnterPassword(argument); break;
    case 'P': result = protocol.SetPassword(argument); break;
    case 'Z': result = protocol.ResetEncoder(); break;
    case 'Q': result = protocol.Disconnect(); break;
    default: return;
    }
    const std::vector<TRequest> requests = line.TakeRequests();
    const std::string letters = Letters(requests);
    const std::string context = "operation " + Shown(token) + ", requests " + letters;

    // Each status request carries the command bits and clears the one-shot ones.
    for (const TRequest& r : requests)
        if (r.Body[0] == 'O') {
            Require(r.Body == "O" + UpperHex(commandBits) + " ", "the status request carries the command bits",
                    Shown(r.Body) + " with bits " + UpperHex(commandBits));
            commandBits &= TDRV_Protocol::LevelBits;
        }

    switch (op) {
    case '+': {
        // The handshake stops at the first exchange that fails.
        const std::string handshake = std::string(wasConnected ? "Q" : "") + "MFRO";
        expectedLetters = handshake;
        expected = true;
        for (size_t k = 0; k < handshake.size() && k < requests.size(); ++k)
            if (!requests[k].Succeeds) {
                expectedLetters = handshake.substr(0, k + 1);
                expected = false;
                break;
            }
        if (expected)
            commandBits = 0;
        Require(protocol.Connected == result, "Connected follows the result of Connect", context);
        break;
    }
    case 'S':
        expectedLetters = "S";
        expected = !requests.empty() && requests[0].Succeeds;
        if (!requests.empty())
            Require(requests[0].Body == WriteBody(parameters), "the write request carries the record's parameters",
                    Shown(requests[0].Body));
        break;
    case 'E':
        expectedLetters = Sendable(argument) ? "EO" : "";
        expected = letters == "EO" && requests[1].Succeeds && line.Model.Unlocked;
        if (!requests.empty())
            Require(requests[0].Body == "E" + argument, "the password goes out as given", Shown(requests[0].Body));
        break;
    case 'P':
        expectedLetters = Sendable(argument) ? "P" : "";
        expected = !requests.empty() && requests[0].Succeeds;
        if (!requests.empty())
            Require(requests[0].Body == "P" + argument, "the new password goes out as given", Shown(requests[0].Body));
        break;
    case 'Z':
    case 'Q':
        expectedLetters = std::string(1, op);
        expected = true;
        break;
    default:
        expectedLetters = std::string(1, op);
        expected = !requests.empty() && requests[0].Succeeds;
        break;
    }
    Require(letters == expectedLetters, "each operation sends its requests once, in order",
            context + ", expected " + expectedLetters);
    Require(result == expected, "the result follows the reply rules", context);
    Require(!protocol.Busy, "Busy is cleared when an operation returns", context);
    Require(protocol.CommandBits == commandBits, "CommandBits after the operation", context);
    if (op == 'Q')
        Require(!protocol.Connected && !protocol.Comm.IsOpen(), "Disconnect ends the connection", context);

    const std::string difference = line.Model.Difference(protocol);
    Require(difference.empty(), "the record holds what the replies said", context + ": " + difference);
    for (const std::string& text : {protocol.ErrorText.Get(), protocol.ProductName.Get(), protocol.FirmwareVersion.Get()})
        Require(Reference::IsUtf8(text), "record texts are valid UTF-8", Shown(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines = Split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
    std::vector<std::string> operations;
    for (std::string& token : Split(lines[0], ' '))
        if (!token.empty() && operations.size() < MaxOperations)
            operations.push_back(std::move(token));
    std::deque<std::string> replies;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string reply = lines[i].substr(0, MaxReplyBytes);
        if (reply.size() > 1 && reply[0] == '=')
            reply = reply.substr(1) + Reference::ChecksumDigits(reply.substr(1)) + "\r";
        replies.push_back(std::move(reply));
    }

    TFuzzLine& line = Line();
    TDRV_Protocol& protocol = Protocol();
    line.Begin(std::move(replies));
    uint32_t commandBits = 0;
    // Once the replies are used up, one more operation meets the silent board; more of them
    // would only spend a read's wait each.
    for (const std::string& token : operations) {
        const bool silentAlready = line.RepliesLeft() == 0;
        RunOperation(protocol, line, commandBits, token);
        if (silentAlready && token[0] != 'B')
            break;
    }
    // The next input meets a fresh, disconnected object.
    if (protocol.Connected)
        protocol.Disconnect();
    protocol.Comm.Close();
    protocol.ResetState();
    protocol.CommandBits = 0;
    return 0;
}
