#pragma once
// A serial line in memory for the protocol target. MemoryLine.cpp defines TComm's
// functions over it, and the target links that file instead of serial/Commio.cpp: each
// exchange through a pseudo-terminal cost a dozen system calls and a wait for the kernel's
// tty worker, which held the target below 500 inputs a second. TComm itself stays as it is.
//
// The line keeps what a pseudo-terminal pair keeps: bytes stay unread across a close and
// a reopen, and only Purge drops them.

#include <string>

struct TMemoryLine {
    std::string PortName;  // the one name Open accepts
    std::string ToBoard;   // written by the port, not yet taken by the board
    std::string ToHost;    // written by the board, not yet read by the port
    bool Open = false;

    // Empties both directions, as between two fuzz inputs.
    void Clear()
    {
        ToBoard.clear();
        ToHost.clear();
    }
};

// The process's one line.
TMemoryLine& MemoryLine();
