#pragma once
// Test helpers for talking to a TComm the way a board would, over a raw pseudo-terminal.
//
// Typical use:
//   UsePrivatePortDirectory();          // once per test process, before any Open
//   TPtyPair pty;                       // raw pair, nothing echoes
//   pty.Publish("COM3");                // <port dir>/COM3 -> /dev/pts/N
//   TComm comm;  comm.Open("COM3", false);
//   comm.Write("C0043\r");
//   std::string got = pty.ReadMasterUntil('\r', 500ms);
//   pty.WriteMaster(reply);
//
// The pair keeps its own terminal-side descriptor open, so the pty stays usable while
// ports are opened and closed on it; CloseMaster() makes the far side vanish like a
// pulled USB adapter. The master side may be read by one thread and written by another.

#include <chrono>
#include <string>

// Points VORELDRV_PORT_DIR of this process at a fresh temporary directory (mode 0700)
// and removes it with its entries at exit; later calls return the same directory.
std::string UsePrivatePortDirectory();

class TPtyPair {
public:
    // Opens the pair with raw settings already on the terminal side; throws
    // std::system_error when no pseudo-terminal can be had.
    TPtyPair();
    // Removes the published name and closes both sides.
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    // The board's end: what TComm writes is read here, what is written here TComm reads.
    int Master() const { return MasterFd; }
    // The pair's own descriptor of the terminal side, e.g. for tcgetattr checks.
    int Terminal() const { return TerminalFd; }
    // The terminal device, /dev/pts/N.
    const std::string& TerminalPath() const { return Path; }

    // Publishes the terminal as <port dir>/name (a symbolic link), replacing an older
    // entry; the port directory is created if needed. Returns the link's path.
    std::string Publish(const std::string& name);
    // Removes the published link, if any.
    void Unpublish();

    // Writes all bytes to the master side; false on error.
    bool WriteMaster(const std::string& bytes);
    // Reads from the master side until count bytes arrived or the time is up.
    std::string ReadMaster(size_t count, std::chrono::milliseconds timeout);
    // Reads from the master side up to and including the first byte equal to end, or
    // until the time is up (then the bytes so far, without end). Never reads past end.
    std::string ReadMasterUntil(char end, std::chrono::milliseconds timeout);
    // Everything the master side can read right now, without waiting.
    std::string DrainMaster();

    // Waits until the terminal side has at least count unread input bytes (bytes written
    // to the master travel asynchronously); false when the time is up first.
    bool WaitTerminalInput(size_t count, std::chrono::milliseconds timeout) const;

    // Closes the master side: the terminal side hangs up, as when a device vanishes.
    void CloseMaster();

private:
    int MasterFd = -1;
    int TerminalFd = -1;
    std::string Path;
    std::string Link;
};
