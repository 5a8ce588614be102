// TComm over the memory line, with the contract of serial/Commio.h: Open takes the line
// exclusively, Write sends all bytes, one Read returns at most count bytes (at most 2048)
// of those waiting, Purge drops both directions. A read never waits, as nothing can arrive
// while the protocol's thread is inside it. Should the protocol come to use a function of
// Commio.cpp that is not defined here, the link fails with duplicate definitions rather
// than mixing the two.

#include "fuzz/MemoryLine.h"
#include "serial/Commio.h"

#include <algorithm>

namespace {

constexpr int ReceiveBufferSize = 2048;
// A descriptor number no process is given, so that nothing mistakes it for a real one.
constexpr int LineHandle = 1 << 20;

}  // namespace

TMemoryLine& MemoryLine()
{
    static TMemoryLine line;
    return line;
}

void SetOpenErrorHandler(TOpenErrorHandler) {}

TComm::~TComm()
{
    Close();
}

bool TComm::Open(const std::string& name, bool)
{
    if (IsOpen())
        Close();
    TMemoryLine& line = MemoryLine();
    if (name != line.PortName || line.Open)
        return false;
    line.Open = true;
    Handle = LineHandle;
    return true;
}

bool TComm::Close()
{
    if (!IsOpen())
        return false;
    Handle = -1;
    MemoryLine().Open = false;
    return true;
}

bool TComm::SetupState()
{
    return IsOpen();
}

bool TComm::SetupTimeouts()
{
    return IsOpen();
}

bool TComm::Write(const std::string& bytes)
{
    if (!IsOpen())
        return false;
    MemoryLine().ToBoard += bytes;
    return true;
}

bool TComm::Read(std::string& out, int count)
{
    out.clear();
    if (!IsOpen() || count <= 0)
        return false;
    std::string& waiting = MemoryLine().ToHost;
    const size_t n = std::min({static_cast<size_t>(count), static_cast<size_t>(ReceiveBufferSize), waiting.size()});
    out.assign(waiting, 0, n);
    waiting.erase(0, n);
    return true;
}

bool TComm::Purge()
{
    if (!IsOpen())
        return false;
    MemoryLine().Clear();
    return true;
}

TPortProbe TryPort(int number)
{
    TPortProbe probe;
    probe.Name = "COM" + std::to_string(number);
    probe.Free = probe.Name == MemoryLine().PortName && !MemoryLine().Open;
    return probe;
}

std::string ProbePort(int number)
{
    const TPortProbe probe = TryPort(number);
    return probe.Free ? probe.Name : std::string();
}
