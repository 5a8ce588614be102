/*
 * Keeps the latest status samples in a fixed-size ring, numbered by a sequence that starts at 1,
 * all under one mutex. Publish stamps and stores each sample and wakes waiters. NoteMissed counts
 * failed polls per connection and adds them to the next sample of that connection. Readers copy
 * samples by sequence or wait for a newer one.
 */
#include "protocol/StatusStream.h"

#include <algorithm>

// A capacity of 0 becomes 1, so the modulo in indexing never divides by zero.
TStatusStream::TStatusStream(size_t capacity) : Limit(std::max<size_t>(capacity, 1)) {}

uint64_t TStatusStream::Publish(uint64_t connection, uint32_t sentBits, const TLiveStatus& live)
{
    TStatusSample sample;
    sample.Connection = connection;
    sample.Time = std::chrono::system_clock::now();
    sample.Steady = std::chrono::steady_clock::now();
    sample.SentBits = sentBits;
    sample.Live = live;
    return Publish(sample);
}

uint64_t TStatusStream::Publish(TStatusSample sample)
{
    uint64_t sequence;
    {
        std::lock_guard<std::mutex> guard(Lock);
        sequence = ++Last;
        sample.Sequence = sequence;
        // Misses counted for another connection are dropped, and the count is cleared either way,
        // so each miss is reported at most once.
        if (MissedConnection == sample.Connection)
            sample.Missed += MissedCount;
        MissedCount = 0;
        // Sequence n sits at index n - 1 modulo Limit: with Limit 4, sequence 6 overwrites
        // sequence 2 at index 1.
        if (Ring.size() < Limit)
            Ring.push_back(sample);
        else
            Ring[(sequence - 1) % Limit] = sample;
    }
    Arrived.notify_all();
    return sequence;
}

void TStatusStream::NoteMissed(uint64_t connection)
{
    std::lock_guard<std::mutex> guard(Lock);
    // Failures of an earlier connection say nothing about the gaps of this one.
    if (MissedConnection != connection) {
        MissedConnection = connection;
        MissedCount = 0;
    }
    ++MissedCount;
}

uint64_t TStatusStream::FirstHeld() const
{
    // The caller holds the lock. With Last 6 and four samples held, the oldest is 3.
    return Last - Ring.size() + 1;
}

std::optional<size_t> TStatusStream::IndexOf(uint64_t sequence) const
{
    if (sequence == 0 || sequence > Last || sequence < FirstHeld())
        return std::nullopt;
    // The ring fills from index 0, so sequence n always sits at (n - 1) modulo the limit.
    return static_cast<size_t>((sequence - 1) % Limit);
}

std::vector<TStatusSample> TStatusStream::After(uint64_t sequence) const
{
    std::lock_guard<std::mutex> guard(Lock);
    std::vector<TStatusSample> samples;
    // Overwritten sequences are skipped, and a sequence at or past Last gives an empty list.
    const uint64_t first = std::max(sequence + 1, FirstHeld());
    if (first > Last)
        return samples;
    samples.reserve(static_cast<size_t>(Last - first + 1));
    for (uint64_t s = first; s <= Last; ++s)
        samples.push_back(Ring[*IndexOf(s)]);
    return samples;
}

std::optional<TStatusSample> TStatusStream::Newest() const
{
    std::lock_guard<std::mutex> guard(Lock);
    if (Last == 0)
        return std::nullopt;
    return Ring[*IndexOf(Last)];
}

uint64_t TStatusStream::LastSequence() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Last;
}

std::optional<TStatusSample> TStatusStream::WaitNewer(uint64_t sequence, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard(Lock);
    // On success this gives the newest sample, not the one right after sequence, and nothing on
    // timeout.
    if (!Arrived.wait_for(guard, timeout, [&] { return Last > sequence; }))
        return std::nullopt;
    return Ring[*IndexOf(Last)];
}
