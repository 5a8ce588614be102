#include "protocol/Protocol.h"

#include "protocol/Codec.h"

#include <chrono>

namespace {

constexpr int TickPause = 10;
constexpr uint32_t StatusPeriod = 5;
constexpr uint32_t SlowPeriod = 25;
constexpr int FailureLimit = 10;

// Rule A: after the lead character, each field ends at the next comma anywhere in
// what was read; store(i, text) takes field i at once. False when a comma is missing.
template <typename Store>
bool ReadFieldList(const std::string& reply, int count, Store store)
{
    size_t pos = 1;
    for (int i = 0; i < count; ++i) {
        const size_t comma = reply.find(',', pos);
        if (comma == std::string::npos)
            return false;
        store(i, std::string_view(reply).substr(pos, comma - pos));
        pos = comma + 1;
    }
    return true;
}

// A password ends up inside a frame: a carriage return in it would end that frame early
// and turn the rest into a command of its own, so control characters are never sent.
bool FitsInFrame(const std::string& password)
{
    for (char c : password) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F)
            return false;
    }
    return true;
}

// Rule C: at least 3 bytes of a valid frame, and the digit 1 right after the lead character.
bool ResultAccepted(const std::optional<std::string>& reply)
{
    return reply && reply->size() >= 3 && (*reply)[1] == '1';
}

}  // namespace

void RealSleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string TRecordText::Get() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Value;
}

void TRecordText::Set(std::string text)
{
    std::lock_guard<std::mutex> guard(Lock);
    Value.swap(text);
}

TDRV_Protocol::TDRV_Protocol(TSleepFunction sleep)
    : Sleep(sleep ? std::move(sleep) : TSleepFunction(RealSleep))
{
    ResetState();
    Worker = std::thread([this] { Execute(); });
}

TDRV_Protocol::~TDRV_Protocol()
{
    StopWorker();
}

void TDRV_Protocol::StopWorker()
{
    Terminated = true;
    WakeWorker();
    if (Worker.joinable())
        Worker.join();
}

void TDRV_Protocol::Wait(int milliseconds)
{
    Sleep(milliseconds);
}

void TDRV_Protocol::WakeWorker()
{
    // Taking the lock once orders the flag's change before the worker's look at it, so
    // the wake cannot fall between its look and its wait.
    { std::lock_guard<std::mutex> idle(IdleLock); }
    IdleWake.notify_all();
}

void TDRV_Protocol::ResetState()
{
    SupplyVoltage = 0;
    MotorCurrent = 0;
    MotorSpeed = 0;
    ActualPower = 0;
    Position = 0;
    StatusBits = 0;
    Unlocked = false;
    ParamLock = 0;
    ErrorText.Set({});
    PowerOnCount = 0;
    PowerOnTime = 0;
    MotorOnCount = 0;
    MotorOnTime = 0;
    CurrentFaultCount = 0;
    RelayFwdStrokes = 0;
    RelayRevStrokes = 0;
    PowerFailCount = 0;
    ProductName.Set({});
    FirmwareVersion.Set({});
    ParameterSet = TParameterSet{};
}

TLiveStatus TDRV_Protocol::LiveStatus() const
{
    return {SupplyVoltage, MotorCurrent, MotorSpeed, ActualPower, Position, StatusBits, Unlocked, ParamLock};
}

uint16_t TDRV_Protocol::Checksum(const std::string& text)
{
    return FrameChecksum(text);
}

bool TDRV_Protocol::SendFrame(const std::string& body)
{
    Comm.Write(BuildFrame(body));
    return true;
}

bool TDRV_Protocol::CheckReply(const std::string& reply)
{
    return IsValidFrame(reply);
}

// Each command names its purge, its wait after sending and its read limit in its call to
// this, so the calls read like the rows of the protocol's table of exchanges.
std::optional<std::string> TDRV_Protocol::Exchange(const std::string& body, TPurge purge, int waitMs, int readLimit)
{
    std::lock_guard<std::recursive_mutex> port(PortLock);
    if (purge == TPurge::First)
        Comm.Purge();
    SendFrame(body);
    Wait(waitMs);
    if (readLimit == NoRead)
        return std::nullopt;
    std::string reply;
    Comm.Read(reply, readLimit);
    if (reply.empty() || !CheckReply(reply))
        return std::nullopt;
    return reply;
}

bool TDRV_Protocol::PollStatus()
{
    std::lock_guard<std::recursive_mutex> port(PortLock);
    // One atomic step takes every bit for this request and leaves only the jog bits.
    const uint32_t bits = CommandBits.fetch_and(LevelBits);
    const auto reply = Exchange("O" + FormatHex(bits) + " ", TPurge::First, 50, 100);
    const bool answered = reply && ReadFieldList(*reply, 8, [this](int i, std::string_view field) {
        switch (i) {
        case 0: SupplyVoltage = ParseDecimalField(field); break;
        case 1: MotorCurrent = ParseDecimalField(field); break;
        case 2: MotorSpeed = ParseDecimalField(field); break;
        case 3: ActualPower = ParseDecimalField(field); break;
        case 4: Position = ParseDecimalField(field); break;
        case 5: StatusBits = ParseHexField(field); break;
        case 6: Unlocked = ParseDecimalField(field) != 0; break;
        case 7: ParamLock = ParseDecimalField(field); break;
        }
    });
    if (answered)
        StatusPolls.Publish(ConnectionNumber, bits, LiveStatus());
    else
        StatusPolls.NoteMissed(ConnectionNumber);
    return answered;
}

bool TDRV_Protocol::ReadCounters()
{
    const auto reply = Exchange("C", TPurge::First, 50, 100);
    std::atomic<int32_t>* const fields[8] = {
        &PowerOnCount, &PowerOnTime, &MotorOnCount, &MotorOnTime,
        &CurrentFaultCount, &RelayFwdStrokes, &RelayRevStrokes, &PowerFailCount,
    };
    return reply && ReadFieldList(*reply, 8, [&fields](int i, std::string_view field) {
        *fields[i] = ParseDecimalField(field);
    });
}

bool TDRV_Protocol::ReadErrorText()
{
    const auto reply = Exchange("D", TPurge::None, 50, 100);
    if (!reply)
        return false;
    ErrorText.Set(Cp1252ToUtf8(TrimControl(TextReplyBytes(*reply))));
    return true;
}

bool TDRV_Protocol::ReadParameters()
{
    Busy = true;
    Wait(100);
    const auto reply = Exchange("R", TPurge::First, 50, 100);
    Busy = false;
    return reply && ReadFieldList(*reply, TParameterSet::Count, [this](int i, std::string_view field) {
        ParameterSet[i] = ParseDecimalField(field);
    });
}

bool TDRV_Protocol::WriteParameters()
{
    std::string body = "S";
    for (int i = 0; i < TParameterSet::Count; ++i) {
        body += std::to_string(ParameterSet[i]);
        body += ',';
    }
    std::optional<std::string> reply;
    {
        // The one exchange that purges before its first wait, so the lock spans that wait.
        std::lock_guard<std::recursive_mutex> port(PortLock);
        Comm.Purge();
        Busy = true;
        Wait(200);
        reply = Exchange(body, TPurge::None, 300, 200);
    }
    Busy = false;
    return ResultAccepted(reply);
}

bool TDRV_Protocol::EnterPassword(const std::string& password)
{
    if (!FitsInFrame(password))
        return false;
    Busy = true;
    Wait(200);
    bool result;
    {
        // The board's answer to E is never read: the status poll under the same hold of the
        // lock purges it and shows the result in Unlocked.
        std::lock_guard<std::recursive_mutex> port(PortLock);
        Exchange("E" + password, TPurge::None, 150, NoRead);
        result = PollStatus() && Unlocked;
    }
    Busy = false;
    return result;
}

bool TDRV_Protocol::SetPassword(const std::string& password)
{
    if (!FitsInFrame(password))
        return false;
    Busy = true;
    Wait(200);
    const bool result = ResultAccepted(Exchange("P" + password, TPurge::None, 300, 200));
    Busy = false;
    return result;
}

bool TDRV_Protocol::ResetEncoder()
{
    Busy = true;
    Wait(200);
    Exchange("Z", TPurge::None, 200, NoRead);
    Busy = false;
    return true;
}

bool TDRV_Protocol::ResetEncoderConfirmed()
{
    Busy = true;
    Wait(200);
    const bool result = ResultAccepted(Exchange("Z", TPurge::None, 200, 100));
    Busy = false;
    return result;
}

bool TDRV_Protocol::Connect(const std::string& portName)
{
    if (Connected)
        Disconnect();
    {
        std::lock_guard<std::recursive_mutex> port(PortLock);
        if (!Comm.Open(portName, true))
            return false;
        ++ConnectionNumber;
        Comm.Write(std::string("\rVT 99\r"));
        Wait(50);
    }
    // Identity queries: rule D without trimming.
    auto identity = [this](const char* letter, TRecordText& target) {
        const auto reply = Exchange(letter, TPurge::First, 50, 100);
        if (!reply)
            return false;
        target.Set(Cp1252ToUtf8(TextReplyBytes(*reply)));
        return true;
    };
    const bool ok = identity("M", ProductName) && identity("F", FirmwareVersion)
        && ReadParameters() && PollStatus();
    if (!ok) {
        std::lock_guard<std::recursive_mutex> port(PortLock);
        Comm.Close();
        return false;
    }
    CommandBits = 0;
    TickCount = 0;
    FailCount = 0;
    LinkLost = false;
    Connected = true;
    WakeWorker();
    return true;
}

bool TDRV_Protocol::Disconnect()
{
    Connected = false;
    Wait(200);
    Exchange("Q9999", TPurge::None, 100, NoRead);
    ResetState();
    {
        std::lock_guard<std::recursive_mutex> port(PortLock);
        Comm.Close();
    }
    Busy = false;
    LinkLost = false;
    FailCount = 0;
    return true;
}

void TDRV_Protocol::ListPorts(std::vector<std::string>& list)
{
    list.clear();
    for (int number = 1; number <= 16; ++number) {
        std::string name = ProbePort(number);
        if (!name.empty())
            list.push_back(std::move(name));
    }
}

void TDRV_Protocol::Execute()
{
    while (!Terminated) {
        if (!Connected) {
            // Ticks count only while connected, so nothing is lost by sleeping until then.
            std::unique_lock<std::mutex> idle(IdleLock);
            IdleWake.wait(idle, [this] { return Connected || Terminated; });
            continue;
        }
        if (!Busy) {
            const uint32_t tick = ++TickCount;
            if (tick % StatusPeriod == 0) {
                std::lock_guard<std::recursive_mutex> port(PortLock);
                // Counted under the lock, so that a failure of an ended connection can
                // never land after Disconnect has reset the count and the lost flag.
                if (MayPoll() && !PollStatus() && ++FailCount > FailureLimit)
                    LinkLost = true;
            }
            if (tick % SlowPeriod == 0) {
                {
                    std::lock_guard<std::recursive_mutex> port(PortLock);
                    if (MayPoll())
                        ReadCounters();
                }
                std::lock_guard<std::recursive_mutex> port(PortLock);
                if (MayPoll())
                    ReadErrorText();
            }
        }
        Wait(TickPause);
    }
}

bool TDRV_Protocol::MayPoll() const
{
    // Taken under the port lock: no poll of an ended connection may follow its closing
    // frame, and none may slip in behind a GUI exchange that set Busy after this loop
    // looked at it. A poll skipped here is not a failure.
    return Connected && !Busy;
}
