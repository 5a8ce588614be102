#pragma once
// A blocking exchange with the board holds up the whole program: its windows neither
// repaint nor take input meanwhile, and what the operator clicks or types then waits in
// the window system's queue. TBusyTime marks such a stretch: a busy cursor while it lasts,
// and afterwards the presses that were made during it are dropped instead of replayed
// (a double-click on Connect would otherwise connect and at once disconnect).
//
// Which presses fall into the busy time is told by the window system's time stamps: the
// stamp of the last input before the busy time plus the busy time's length is the latest
// stamp a press made during it can bear. Releases always pass, so that a key or button
// held across the busy time is let go; so does Escape, the stop key. Events sent straight
// to a widget (as tests send them) never pass the window and are never dropped.

#include <QElapsedTimer>
#include <cstdint>
#include <optional>

class TBusyTime {
public:
    // Starts watching the input now, so that the first busy time knows the input before
    // it; the main window calls it once it exists. A busy time starts it otherwise.
    static void WatchInput();

    TBusyTime();
    ~TBusyTime();
    TBusyTime(const TBusyTime&) = delete;
    TBusyTime& operator=(const TBusyTime&) = delete;

private:
    QElapsedTimer Elapsed;
    std::optional<uint64_t> LastInput;
};

// Lifts the busy cursor for a while inside a busy time, for a box that waits for the
// operator.
class TBusyPause {
public:
    TBusyPause();
    ~TBusyPause();
    TBusyPause(const TBusyPause&) = delete;
    TBusyPause& operator=(const TBusyPause&) = delete;

private:
    bool Paused;
};
