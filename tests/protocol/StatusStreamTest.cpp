// The stream of answered status polls: its ring and its readers on their own, then the
// poll loop feeding it from a scripted board.

#include "protocol/Protocol.h"
#include "protocol/StatusStream.h"
#include "tests/protocol/ScriptedBoard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Builds a status whose only set field is Position, which the tests use to tag samples.
TLiveStatus WithPosition(int32_t position)
{
    TLiveStatus live;
    live.Position = position;
    return live;
}

// Reduces samples to their sequence numbers, for comparison with an expected list.
std::vector<uint64_t> Sequences(const std::vector<TStatusSample>& samples)
{
    std::vector<uint64_t> numbers;
    for (const TStatusSample& sample : samples)
        numbers.push_back(sample.Sequence);
    return numbers;
}

TEST(StatusStream, RingKeepsTheNewestAndReadersGetOnlyWhatFollows)
{
    EXPECT_GE(TStatusStream().Capacity(), 6000u) << "ten minutes at ten polls a second";
    // A capacity of 4 makes six publishes overflow the ring by two samples.
    TStatusStream stream(4);
    EXPECT_FALSE(stream.Newest());
    EXPECT_TRUE(stream.After(0).empty());
    for (int32_t i = 1; i <= 6; ++i)
        EXPECT_EQ(stream.Publish(1, 0, WithPosition(i * 10)), static_cast<uint64_t>(i));

    // After(0) asks for everything after sequence 0, but samples 1 and 2 have dropped out of the
    // four-slot ring, so only 3 to 6 remain.
    EXPECT_EQ(Sequences(stream.After(0)), (std::vector<uint64_t>{3, 4, 5, 6}));
    EXPECT_EQ(Sequences(stream.After(4)), (std::vector<uint64_t>{5, 6}));
    EXPECT_TRUE(stream.After(6).empty());
    EXPECT_TRUE(stream.After(99).empty());
    for (const TStatusSample& sample : stream.After(0))
        EXPECT_EQ(sample.Live.Position, static_cast<int32_t>(sample.Sequence) * 10);
    EXPECT_EQ(stream.Newest()->Live.Position, 60);
    EXPECT_EQ(stream.LastSequence(), 6u);

    // A waiter passes over what it does not accept, also samples already dropped.
    const auto even = stream.WaitFor(0, milliseconds(0), [](const TStatusSample& s) { return s.Live.Position == 40; });
    ASSERT_TRUE(even);
    EXPECT_EQ(even->Sequence, 4u);
    // The only sample at position 40 is sequence 4, which does not come after 4, so nothing
    // matches.
    EXPECT_FALSE(stream.WaitFor(4, milliseconds(0), [](const TStatusSample& s) { return s.Live.Position == 40; }));
    // After the newest sequence nothing arrives, so WaitNewer waits the 20 ms and returns nothing.
    EXPECT_FALSE(stream.WaitNewer(6, milliseconds(20)));
    EXPECT_EQ(stream.WaitNewer(5, milliseconds(0))->Sequence, 6u);
}

TEST(StatusStream, ReadersOnOtherThreadsSeeEverySampleOnceAndInOrder)
{
    // With 64 slots and 5000 publishes, the ring can overwrite samples a slow reader has not
    // reached yet. The checks below allow gaps and require only strictly rising sequences ending
    // at 5000.
    TStatusStream stream(64);
    constexpr int Count = 5000;
    std::atomic<bool> done{false};
    // One reader copies what is new, as a window's timer does; one blocks for each sample.
    std::vector<uint64_t> copied, waited;
    std::thread copier([&] {
        uint64_t last = 0;
        // The copier keeps going after done until it reaches the last published sequence, so
        // sample 5000 is always seen.
        while (!done || last < stream.LastSequence()) {
            for (const TStatusSample& sample : stream.After(last)) {
                copied.push_back(sample.Sequence);
                last = sample.Sequence;
            }
            std::this_thread::yield();
        }
    });
    std::thread waiter([&] {
        uint64_t last = 0;
        while (last < Count) {
            // The predicate accepts every sample, so each call returns the next sample after last
            // that the ring still holds.
            const auto sample = stream.WaitFor(last, milliseconds(5000), [](const TStatusSample&) { return true; });
            // An empty result after 5 s ends the loop; the check on the last sequence then fails.
            if (!sample)
                break;
            waited.push_back(sample->Sequence);
            last = sample->Sequence;
        }
    });
    for (int i = 0; i < Count; ++i)
        stream.Publish(1, 0, WithPosition(i));
    done = true;
    copier.join();
    waiter.join();

    for (const auto* seen : {&copied, &waited}) {
        ASSERT_FALSE(seen->empty());
        EXPECT_EQ(seen->back(), static_cast<uint64_t>(Count));
        for (size_t i = 1; i < seen->size(); ++i)
            ASSERT_LT((*seen)[i - 1], (*seen)[i]) << "no sample twice, none out of order";
    }
}

// Status replies by the number of the poll after the handshake's (0): some answered, some
// refused in the ways a poll fails.
std::string StatusReply(int poll)
{
    // Poll numbers start at the handshake's 0, so polls 0, 4, 8 and so on are answered and the
    // three between are refused.
    switch (poll % 4) {
    case 1: return "";                                                            // silent
    case 2: return "O1,2,3,4," + std::to_string(poll) + ",6,1,0,0000\r";          // bad checksum
    case 3: return Framed("O1,2,3,4," + std::to_string(poll) + ",6,1,");          // a field short
    default: return Framed("O1,2,3,4," + std::to_string(poll) + ",6,1,0,");
    }
}

TEST(StatusStream, EveryAnsweredPollBecomesOneSampleOfItsConnection)
{
    TScriptedBoard board;
    TTestClock clock {0.0, &board};
    TDRV_Protocol proto {clock.Function()};
    std::atomic<int> polls{-1};
    // The answer runs on the board's server thread while the test thread reads samples, so the
    // poll counter is atomic.
    board.SetAnswer([&](const std::string& frame) -> std::string {
        switch (frame[0]) {
        // An 'M' frame resets the count, so the handshake poll after a reconnect is number 0
        // again.
        case 'M': polls = -1; return Framed("MBoard;");
        case 'F': return Framed("F1.0;");
        case 'R': return Framed("R1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,");
        case 'O': return StatusReply(++polls);
        default: return "";
        }
    });
    ASSERT_TRUE(proto.Connect("COM5"));
    // Position carries the poll number, so reaching 16 means the first connection published polls
    // 0, 4, 8, 12 and 16.
    const auto reached = proto.StatusPolls.WaitFor(0, milliseconds(20000), [](const TStatusSample& s) {
        return s.Live.Position >= 16;
    });
    ASSERT_TRUE(reached);
    proto.Disconnect();
    ASSERT_TRUE(proto.Connect("COM5"));
    const uint64_t before = proto.StatusPolls.LastSequence();
    // Waiting for one sample of the second connection ensures the set below sees two connection
    // numbers.
    ASSERT_TRUE(proto.StatusPolls.WaitNewer(before, milliseconds(20000)));
    proto.Disconnect();

    const std::vector<TStatusSample> samples = proto.StatusPolls.After(0);
    std::set<uint64_t> connections;
    for (const TStatusSample& sample : samples) {
        connections.insert(sample.Connection);
        // Only answered polls become samples, so every position is a multiple of four.
        EXPECT_EQ(sample.Live.Position % 4, 0) << "poll " << sample.Live.Position << " was not answered";
        EXPECT_EQ(sample.Live.ParamLock, 0);
        EXPECT_TRUE(sample.Live.Unlocked);
    }
    // The first connection: the handshake's poll (0) and every fourth after it.
    std::vector<int32_t> first;
    for (const TStatusSample& sample : samples)
        if (sample.Connection == samples.front().Connection)
            first.push_back(sample.Live.Position);
    ASSERT_GE(first.size(), 5u);
    // The first five samples of the first connection are polls 0, 4, 8, 12 and 16.
    EXPECT_EQ(std::vector<int32_t>(first.begin(), first.begin() + 5), (std::vector<int32_t>{0, 4, 8, 12, 16}));
    EXPECT_EQ(connections.size(), 2u) << "a reconnect starts a new connection number";
    for (size_t i = 1; i < samples.size(); ++i) {
        // Sequence numbers continue across both connections without gaps.
        EXPECT_EQ(samples[i].Sequence, samples[i - 1].Sequence + 1);
        EXPECT_GE(samples[i].Steady, samples[i - 1].Steady);
        // The three refused polls before each answered one are counted; the first sample
        // of a connection owes nothing to the failures of the one before.
        const bool firstOfConnection = samples[i].Connection != samples[i - 1].Connection;
        // For example, the sample of poll 8 follows refused polls 5, 6 and 7, so Missed is 3; the
        // second connection's poll 0 has Missed 0.
        EXPECT_EQ(samples[i].Missed, firstOfConnection ? 0u : 3u) << "poll " << samples[i].Live.Position;
    }
    EXPECT_EQ(samples.front().Missed, 0u);
}

TEST(StatusStream, FailedPollsCountIntoTheNextSampleOfTheirConnection)
{
    TStatusStream stream;
    // Misses are counted per connection, and that connection's next publish takes them.
    stream.Publish(1, 0, TLiveStatus());
    stream.NoteMissed(1);
    stream.NoteMissed(1);
    // Both misses of connection 1 go into this sample, giving Missed 2.
    stream.Publish(1, 0, TLiveStatus());
    // Nothing was missed since the previous publish, so Missed is 0.
    stream.Publish(1, 0, TLiveStatus());
    stream.NoteMissed(1);
    // When connection 2 publishes, connection 1's pending miss is not carried over; only
    // connection 2's own miss counts, giving 1.
    stream.NoteMissed(2);
    stream.Publish(2, 0, TLiveStatus());
    stream.NoteMissed(2);
    // Connection 3 gets 0, although connection 2 noted a miss just before.
    stream.Publish(3, 0, TLiveStatus());
    std::vector<uint32_t> missed;
    for (const TStatusSample& sample : stream.After(0))
        missed.push_back(sample.Missed);
    EXPECT_EQ(missed, (std::vector<uint32_t>{0, 2, 0, 1, 0}));
}

TEST(StatusStream, ASampleTellsWhichCommandBitsItsRequestCarried)
{
    TScriptedBoard board;
    TTestClock clock {0.0, &board};
    TDRV_Protocol proto {clock.Function()};
    ASSERT_TRUE(proto.Connect("COM5"));
    const uint64_t start = proto.StatusPolls.LastSequence();
    // The bit is ORed in while the poll loop runs; the checks below expect it on exactly one poll.
    proto.CommandBits |= TDRV_Protocol::MoveRevBit;
    const auto carrier = proto.StatusPolls.WaitFor(start, milliseconds(20000), [](const TStatusSample& s) {
        return (s.SentBits & TDRV_Protocol::MoveRevBit) != 0;
    });
    ASSERT_TRUE(carrier);
    ASSERT_TRUE(proto.StatusPolls.WaitNewer(carrier->Sequence, milliseconds(20000)));
    proto.Disconnect();
    int carried = 0;
    for (const TStatusSample& sample : proto.StatusPolls.After(start))
        carried += (sample.SentBits & TDRV_Protocol::MoveRevBit) ? 1 : 0;
    EXPECT_EQ(carried, 1) << "a one-shot bit rides on one poll";
    size_t requests = 0;
    for (const TWireFrame& frame : board.Frames())
        requests += frame.Bytes.rfind("O40 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(requests, 1u);
}

}  // namespace
