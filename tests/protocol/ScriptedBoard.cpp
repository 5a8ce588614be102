/*
 * Implements the scripted board and the test clock. The board's constructor fills a reply table
 * keyed by first letter, publishes the pseudo-terminal and starts a server thread. That thread
 * polls the master side and splits the bytes at carriage returns; Handle then logs each frame,
 * takes a reply from the override or the table, and waits until the reply reaches the terminal
 * side. Log, Replies and Override are shared with test threads under Lock, and Changed wakes
 * WaitForFrames. The clock records the owning thread's waits, sleeps a scaled time, then waits for
 * each listed board to go idle.
 */
#include "tests/protocol/ScriptedBoard.h"

#include "protocol/Codec.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

// Builds a reply with BuildFrame from the codec, so the tests and the board frame text the same
// way.
std::string Framed(const std::string& body)
{
    return BuildFrame(body);
}

TScriptedBoard::TScriptedBoard(const std::string& name)
{
    UsePrivatePortDirectory();
    // A board that answers everything with plain, valid replies.
    Replies['M'] = Framed("MDRV-24 Test Board ");
    Replies['F'] = Framed("FFW 1.00 ");
    Replies['R'] = Framed("R1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,");
    Replies['O'] = Framed("O1200,150,3000,50,1234,1F0,0,0,");
    Replies['C'] = Framed("C1,2,3,4,5,6,7,8,");
    Replies['D'] = Framed("D  OK  ");
    Replies['S'] = Framed("S1");
    Replies['P'] = Framed("P1");
    Replies['E'] = Framed("E1");
    Replies['Z'] = Framed("Z1");
    // The table is filled before Publish and before the server thread starts, so the first frame
    // the console sends already finds its reply.
    Pair.Publish(name);
    Server = std::thread([this] { Serve(); });
}

TScriptedBoard::~TScriptedBoard()
{
    // Serve checks Stop at least once per 5 ms poll timeout, so join returns soon after.
    Stop = true;
    Server.join();
}

void TScriptedBoard::SetReply(char letter, std::string bytes)
{
    std::lock_guard<std::mutex> guard(Lock);
    Replies[letter] = std::move(bytes);
}

void TScriptedBoard::SetAnswer(TAnswer answer)
{
    std::lock_guard<std::mutex> guard(Lock);
    Override = std::move(answer);
}

std::vector<TWireFrame> TScriptedBoard::Frames() const
{
    std::lock_guard<std::mutex> guard(Lock);
    // Returns a copy, so the caller can look at it while the server thread keeps appending.
    return Log;
}

std::string TScriptedBoard::Letters() const
{
    std::lock_guard<std::mutex> guard(Lock);
    std::string letters;
    for (const TWireFrame& frame : Log)
        letters += frame.Bytes.empty() ? '?' : frame.Bytes[0];
    return letters;
}

size_t TScriptedBoard::FrameCount() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Log.size();
}

void TScriptedBoard::ClearFrames()
{
    std::lock_guard<std::mutex> guard(Lock);
    Log.clear();
}

bool TScriptedBoard::WaitForFrames(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard(Lock);
    // The predicate is checked at once and again after each notify from Handle, so frames already
    // logged return true at once; false means the timeout passed with fewer than count frames.
    return Changed.wait_for(guard, timeout, [&] { return Log.size() >= count; });
}

bool TScriptedBoard::WaitIdle(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // poll() rather than TIOCINQ: it first pushes bytes still on their way through
        // the terminal layer, which TIOCINQ would not count yet.
        pollfd pfd {const_cast<TPtyPair&>(Pair).Master(), POLLIN, 0};
        // A zero timeout makes poll only check, without waiting; unread is true while console
        // bytes wait on the master side for Serve to read them.
        const bool unread = poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);
        // Idle needs both: Serve is not inside a read-and-answer pass, and no bytes are left
        // unread.
        if (!Handling && !unread)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void TScriptedBoard::Serve()
{
    std::string pending;
    while (!Stop) {
        pollfd pfd {Pair.Master(), POLLIN, 0};
        // The 5 ms timeout lets the loop see Stop soon after the destructor sets it.
        if (poll(&pfd, 1, 5) <= 0)
            continue;
        // Marked busy before the read, so that WaitIdle never sees an empty line and an
        // idle board while a frame is on its way through.
        Handling = true;
        char buffer[512];
        // One read may hold part of a frame or several frames; pending carries a partial frame
        // over to the next read.
        const ssize_t n = read(Pair.Master(), buffer, sizeof buffer);
        if (n > 0)
            pending.append(buffer, static_cast<size_t>(n));
        size_t cr;
        while ((cr = pending.find('\r')) != std::string::npos) {
            // Each frame keeps its carriage return; for example, pending "Ab\rC" yields the frame
            // "Ab\r" and leaves "C" for the next read.
            const std::string frame = pending.substr(0, cr + 1);
            pending.erase(0, cr + 1);
            Handle(frame);
        }
        Handling = false;
        // After a failed read other than EAGAIN or EINTR, a short sleep keeps the loop from
        // spinning.
        if (n <= 0 && errno != EAGAIN && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TScriptedBoard::Handle(const std::string& frame)
{
    std::string reply;
    {
        std::lock_guard<std::mutex> guard(Lock);
        // The frame is logged with its arrival time before a reply is chosen, so frames the board
        // stays silent to still show in Frames and Letters.
        Log.push_back({std::chrono::steady_clock::now(), frame});
        if (Override) {
            // The override runs while Lock is held, so it must not call the board's locking
            // methods such as SetReply or Frames, or the server thread deadlocks.
            reply = Override(frame);
        } else {
            // Serve only passes frames that end in a carriage return, so frame[0] always exists
            // and is the command letter.
            const auto it = Replies.find(frame[0]);
            if (it != Replies.end())
                reply = it->second;
        }
    }
    // The notify comes after the lock is released, so a woken WaitForFrames can take the lock at
    // once.
    Changed.notify_all();
    if (reply.empty())
        return;
    int before = 0;
    // TIOCINQ gives the bytes already queued for the console; the wait below targets that count
    // plus the reply length. For example, 3 queued bytes and a 10-byte reply wait until 13 bytes
    // are readable.
    ioctl(Pair.Terminal(), TIOCINQ, &before);
    Pair.WriteMaster(reply);
    // Bytes written here reach the console's side a moment later.
    Pair.WaitTerminalInput(static_cast<size_t>(before) + reply.size(), std::chrono::milliseconds(500));
}

TTestClock::TTestClock(double scale, const TScriptedBoard* board)
    : TTestClock(scale, board ? std::vector<const TScriptedBoard*> {board} : std::vector<const TScriptedBoard*> {})
{
}

TTestClock::TTestClock(double scale, std::vector<const TScriptedBoard*> boards)
    : Scale(scale), Boards(std::move(boards)), Owner(std::this_thread::get_id())
{
}

std::function<void(int)> TTestClock::Function()
{
    // The lambda captures this, so the clock must outlive every protocol object that calls it.
    return [this](int milliseconds) { Wait(milliseconds); };
}

std::vector<int> TTestClock::Waits() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Recorded;
}

void TTestClock::ClearWaits()
{
    std::lock_guard<std::mutex> guard(Lock);
    Recorded.clear();
}

void TTestClock::Wait(int milliseconds)
{
    // Only waits on the thread that built the clock are passed to OnWait and recorded; other
    // threads only sleep.
    if (std::this_thread::get_id() == Owner) {
        if (OnWait)
            OnWait(milliseconds);
        std::lock_guard<std::mutex> guard(Lock);
        Recorded.push_back(milliseconds);
    }
    // For example, Scale 0.0 sleeps no time at all, and Scale 0.5 turns a 20 ms wait into 10 ms.
    double real = milliseconds * Scale.load();
    // The worker's tick pause keeps a floor, so that a fast clock does not spin it.
    if (std::this_thread::get_id() != Owner && real < Floor)
        real = Floor;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(real));
    // Each board gets up to 2 s to read and answer what was sent. WaitIdle's result is ignored, so
    // Wait returns anyway once that time is up.
    for (const TScriptedBoard* board : Boards)
        board->WaitIdle(std::chrono::milliseconds(2000));
}
