#pragma once
// One pseudo-terminal pair and the name it is published under.

#include <string>

class TSimPty {
public:
    TSimPty() = default;
    ~TSimPty() { Close(); }
    TSimPty(const TSimPty&) = delete;
    TSimPty& operator=(const TSimPty&) = delete;

    // Opens the pair, keeps a handle of the terminal side (so that the pair lives on when
    // the console closes it) and makes that side raw. False with a message on failure.
    bool Open(std::string& error);
    // Publishes the terminal side as a symbolic link; a dangling link left by a board that
    // died is replaced, anything else under that path makes it fail (and sets taken).
    bool Publish(const std::string& linkPath, std::string& error, bool* taken = nullptr);
    // Removes the link when it is still ours and closes everything.
    void Close();

    int Master() const { return MasterFd; }
    int Watch() const { return WatchFd; }
    const std::string& Device() const { return DevicePath; }

    // Reads the open and close events of the terminal side. After a close, when no other
    // program holds a lock on it, it lifts the exclusive mode the last opener set: that
    // mode outlives its setter while the pair lives and would keep later non-root opens out.
    void HandleWatchEvents();

private:
    // True when another open handle holds a flock on the terminal side.
    bool IsLockedByOthers() const;

    int MasterFd = -1;
    int SlaveFd = -1;
    int WatchFd = -1;
    std::string DevicePath;
    std::string LinkPath;
};
