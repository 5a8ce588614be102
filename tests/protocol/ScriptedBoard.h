#pragma once
// A small scripted board for protocol tests: a raw pseudo-terminal published under a COM
// name, served by a thread that records every frame the console writes (with its arrival
// time) and answers it from a per-letter table or a test's own function.
//
// TTestClock is the protocol's sleep seam for these tests: it records the waits of the
// test thread, sleeps a scaled time, and then waits until the board has answered all it
// has received, so that a loaded machine cannot make a reply miss its read.

#include "tests/support/PtyPair.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TWireFrame {
    std::chrono::steady_clock::time_point Time;
    std::string Bytes;  // as received, up to and including the carriage return
};

// A framed reply: body, checksum digits, carriage return.
std::string Framed(const std::string& body);

class TScriptedBoard {
public:
    // Raw bytes to write back for one received frame; empty for silence.
    using TAnswer = std::function<std::string(const std::string& frame)>;

    // Publishes the terminal as name and starts answering with the default table.
    explicit TScriptedBoard(const std::string& name = "COM5");
    ~TScriptedBoard();
    TScriptedBoard(const TScriptedBoard&) = delete;
    TScriptedBoard& operator=(const TScriptedBoard&) = delete;

    // Raw reply bytes for frames beginning with letter; empty makes the board silent to it.
    void SetReply(char letter, std::string bytes);
    // Takes precedence over the table while set.
    void SetAnswer(TAnswer answer);

    std::vector<TWireFrame> Frames() const;
    // The first byte of every frame received, in order.
    std::string Letters() const;
    size_t FrameCount() const;
    void ClearFrames();
    bool WaitForFrames(size_t count, std::chrono::milliseconds timeout) const;
    // True once everything the console wrote was read and answered, and the answer has
    // reached the console's side of the line.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

    TPtyPair& Pty() { return Pair; }

private:
    void Serve();
    void Handle(const std::string& frame);

    TPtyPair Pair;
    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    std::map<char, std::string> Replies;
    TAnswer Override;
    std::vector<TWireFrame> Log;
    std::atomic<bool> Handling{false};
    std::atomic<bool> Stop{false};
    std::thread Server;
};

class TTestClock {
public:
    // scale: real sleep per requested millisecond; board: waited for after each sleep.
    explicit TTestClock(double scale = 1.0, const TScriptedBoard* board = nullptr);
    TTestClock(double scale, std::vector<const TScriptedBoard*> boards);

    // The function to hand to TDRV_Protocol.
    std::function<void(int)> Function();

    // The waits asked for by the thread that built the clock (the "GUI" thread).
    std::vector<int> Waits() const;
    void ClearWaits();
    // Called on that thread at the start of each of its waits.
    std::function<void(int)> OnWait;

    std::atomic<double> Scale;
    // Shortest real sleep of the other threads (the poll loop's tick pause), in ms.
    std::atomic<double> Floor {0.05};

private:
    void Wait(int milliseconds);

    std::vector<const TScriptedBoard*> Boards;
    std::thread::id Owner;
    mutable std::mutex Lock;
    std::vector<int> Recorded;
};
