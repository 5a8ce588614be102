// The virtual board's handling of request frames: every reply is a frame the console can
// read whole and parse, and damaged frames get none.
//
// Input: a first byte of settings (bit 0: give each request its right checksum, so the
// fuzzer reaches the commands; bit 1: the board starts unlocked), then requests separated
// by carriage returns, handed to one board in order, 100 ms apart. The digits '0' to '3'
// make readable settings bytes: "1M\rF\r" asks for M and F with their checksums.

#include "fuzz/Reference.h"
#include "fuzz/Require.h"
#include "protocol/Codec.h"
#include "sim/SimBoard.h"

#include <string>
#include <string_view>

namespace {

constexpr size_t MaxRequests = 64;

// The console reads at most this much for the reply to letter (0: it reads none).
size_t ReadLimit(char letter)
{
    if (std::string_view("OCDRMF").find(letter) != std::string_view::npos)
        return 100;
    return letter == 'S' || letter == 'P' ? 200 : 0;
}

// The parameters an S request carries, when all fifteen are plain numbers.
std::optional<TParameterSet> WrittenParameters(std::string_view fields)
{
    TParameterSet p;
    for (int i = 0; i < TParameterSet::Count; ++i) {
        const size_t comma = fields.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt;
        const std::optional<int32_t> value = Reference::Decimal(fields.substr(0, comma));
        if (!value)
            return std::nullopt;
        p[i] = *value;
        fields.remove_prefix(comma + 1);
    }
    if (!fields.empty())
        return std::nullopt;
    return p;
}

void CheckReply(const std::string& frame, const std::optional<std::string>& body, TSimBoard& board,
                const TParameterSet& before)
{
    if (!Reference::ValidFrame(frame)) {
        Require(!body, "a damaged request gets no reply", [&] { return Shown(frame); });
        return;
    }
    if (!body)
        return;
    const char letter = frame[0];
    const std::string reply = BuildFrame(*body);
    const auto context = [&] { return Shown(frame) + " -> " + Shown(reply); };
    Require(!body->empty() && body->front() == letter, "the reply leads with the request's letter", context);
    Require(body->find('\r') == std::string::npos, "a reply body holds no carriage return", context);
    if (const size_t limit = ReadLimit(letter))
        Require(reply.size() <= limit, "the console reads the whole reply in one read", context);

    const int fields = letter == 'O' || letter == 'C' ? 8 : letter == 'R' ? TParameterSet::Count : 0;
    if (fields) {
        const Reference::TFieldList list = Reference::Fields(reply, fields);
        Require(list.Complete, "a list reply has all its fields", context);
        for (size_t i = 0; i < list.Fields.size(); ++i) {
            const bool hex = letter == 'O' && i == 5;
            const bool readable = hex ? Reference::Hex(list.Fields[i]) != 0 || list.Fields[i] == "0"
                                      : Reference::Decimal(list.Fields[i]).has_value();
            Require(readable, "every reply field is a plain number", context);
        }
    }
    if (letter == 'S') {
        Require(*body == "S0" || *body == "S1", "a write is answered S0 or S1", context);
        const std::optional<TParameterSet> written = WrittenParameters(std::string_view(frame).substr(1, frame.size() - 6));
        if (*body == "S1")
            Require(written && board.GetParameters() == *written, "an acknowledged write is kept", context);
        else
            Require(board.GetParameters() == before, "a refused write changes nothing", context);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool frameThem = data[0] & 1;
    TSimOptions options;
    options.Locked = !(data[0] & 2);
    auto now = TSimBoard::Clock::time_point{} + std::chrono::hours(1);
    TSimBoard board(options, now);

    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t n = 0; n < MaxRequests && !rest.empty(); ++n) {
        const size_t cr = rest.find('\r');
        const std::string_view piece = rest.substr(0, cr);
        rest.remove_prefix(cr == std::string_view::npos ? rest.size() : cr + 1);
        const std::string frame = frameThem && !piece.empty() ? BuildFrame(piece) : std::string(piece) + "\r";
        now += std::chrono::milliseconds(100);
        const TParameterSet before = board.GetParameters();
        const std::optional<std::string> body = board.Handle(frame, now);
        CheckReply(frame, body, board, before);
    }
    return 0;
}
