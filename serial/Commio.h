#pragma once
// The program's serial port: a small synchronous wrapper around one tty.

#include "serial/OpenFailure.h"

#include <cstdint>
#include <functional>
#include <string>

// Told when Open fails with ShowError set: the name as passed and the cause, an errno
// value or a TOpenError (0 when the name was refused before any device was tried);
// OpenFailureText (serial/OpenFailure.h) puts it into words. The windows
// install one that beeps and shows "Error opening <name>"; none installed means silence.
using TOpenErrorHandler = std::function<void(const std::string& name, int error)>;
void SetOpenErrorHandler(TOpenErrorHandler handler);

class TComm {
public:
    int32_t BaudRate = 115200;
    char Parity = 'N';
    int32_t DataBits = 8;
    int32_t StopBits = 1;
    int Handle = -1;  // file descriptor of the open port, -1 when closed

    TComm() = default;
    ~TComm();
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // Opens a COM name (serial/PortNames.h) or an absolute device path, exclusively and
    // only when it is a terminal.
    bool Open(const std::string& name, bool ShowError);
    bool Close();
    bool SetupState();
    bool SetupTimeouts();
    bool Write(const std::string& bytes);
    // One read of up to count bytes (at most 2048) after waiting at most 1 ms for input.
    bool Read(std::string& out, int count);
    bool Purge();
    bool IsOpen() const { return Handle >= 0; }
};

// Tries to open the port COM<number> exclusively and closes it at once, without a
// setting, a read or a write.
TPortProbe TryPort(int number);

// The name "COM<number>" when that port can be opened exclusively now, else empty.
std::string ProbePort(int number);
