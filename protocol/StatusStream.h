#pragma once
// The stream of answered status polls: every status poll that the board answered with all
// eight fields becomes one sample, numbered and stamped with the time its reply arrived.
// The poll thread writes it; the tool, the trend window and the recorder read it from
// their own threads. A bounded ring keeps the last samples, enough for ten minutes at ten
// polls a second, so that a reader that starts late still finds the history.

#include "protocol/LiveStatus.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct TStatusSample {
    uint64_t Sequence = 0;    // 1 for the first answered poll, then one more for each
    uint64_t Connection = 0;  // the connection the poll belongs to; two numbers mean a gap
    std::chrono::system_clock::time_point Time;    // when the reply arrived: for display and files
    std::chrono::steady_clock::time_point Steady;  // the same moment, for spacing
    uint32_t SentBits = 0;    // the command bits that the answered request carried
    uint32_t Missed = 0;      // status polls of this connection that failed since its sample before
    TLiveStatus Live;
};

class TStatusStream {
public:
    // Ten minutes at ten polls a second, and room to spare.
    static constexpr size_t DefaultCapacity = 8192;

    explicit TStatusStream(size_t capacity = DefaultCapacity);
    TStatusStream(const TStatusStream&) = delete;
    TStatusStream& operator=(const TStatusStream&) = delete;

    // Adds one sample stamped now and returns its sequence number. The lock is held only to
    // store it, so the writer never waits on a reader for longer than one reader's copy.
    uint64_t Publish(uint64_t connection, uint32_t sentBits, const TLiveStatus& live);
    // The same with the times given (for tests and replays); Sequence is assigned here and
    // the failures noted since the last sample are added to Missed.
    uint64_t Publish(TStatusSample sample);
    // Notes a status poll of connection that went unanswered: the next sample of that
    // connection counts it in Missed, so that a reader can tell a hole from a slow poll.
    void NoteMissed(uint64_t connection);

    // Copies of the samples still held whose sequence number is above sequence, oldest first.
    std::vector<TStatusSample> After(uint64_t sequence) const;
    // The newest sample, if any.
    std::optional<TStatusSample> Newest() const;
    // The sequence number of the newest sample; 0 before the first.
    uint64_t LastSequence() const;

    // Waits until a sample newer than sequence is held, at most timeout, and returns the
    // newest; nothing when none came in time.
    std::optional<TStatusSample> WaitNewer(uint64_t sequence, std::chrono::milliseconds timeout) const;
    // Waits the same way for the first sample after sequence that satisfies accept; the
    // samples in between are passed over.
    template <typename Accept>
    std::optional<TStatusSample> WaitFor(uint64_t sequence, std::chrono::milliseconds timeout, Accept accept) const;

    size_t Capacity() const { return Limit; }

private:
    // Under Lock: the index in Ring of the sample with this sequence number, if held.
    std::optional<size_t> IndexOf(uint64_t sequence) const;
    uint64_t FirstHeld() const;

    mutable std::mutex Lock;
    mutable std::condition_variable Arrived;
    const size_t Limit;
    std::vector<TStatusSample> Ring;  // grows to Limit, then the oldest is overwritten
    uint64_t Last = 0;                // sequence number of the newest sample
    uint64_t MissedConnection = 0;    // the connection whose failed polls MissedCount counts
    uint32_t MissedCount = 0;         // failed polls since the last sample
};

template <typename Accept>
std::optional<TStatusSample> TStatusStream::WaitFor(uint64_t sequence, std::chrono::milliseconds timeout,
                                                    Accept accept) const
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        // Samples that dropped out of the ring while nobody looked are passed over too.
        for (uint64_t s = std::max(sequence, FirstHeld() - 1) + 1; s <= Last; ++s) {
            const TStatusSample& sample = Ring[*IndexOf(s)];
            if (accept(sample))
                return sample;
        }
        sequence = std::max(sequence, Last);
        if (Arrived.wait_until(guard, end) == std::cv_status::timeout && Last <= sequence)
            return std::nullopt;
    }
}
