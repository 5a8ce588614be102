#pragma once
// SIGTERM, SIGINT and SIGHUP as readable events: while an object lives, the three signals
// are blocked in the thread that made it and in every thread started after it, and
// arrive on a descriptor (signalfd) that the event loop watches. Make it before any other
// thread starts, so that no thread takes a signal the default way and ends the program
// without its closing frame.

#include <csignal>

class TTerminationSignals {
public:
    TTerminationSignals();
    // Drops signals still pending and restores the signal mask of before.
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // The descriptor to watch; -1 when signalfd is not available.
    int Descriptor() const { return Fd; }
    // The number of one signal that arrived, 0 when none is waiting.
    int Take();

private:
    int Fd = -1;
    bool Blocked = false;
    sigset_t OldMask {};
};
