#pragma once
// The protocol object: board state record, frame codec, board commands, connection
// lifecycle and the poll thread that keeps the record fresh.

#include "protocol/LiveStatus.h"
#include "protocol/ParameterSet.h"
#include "protocol/StatusStream.h"
#include "serial/Commio.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Every fixed wait of the protocol goes through one of these; the normal program sleeps
// for real, a test may record which waits ran (and then sleep, or not).
using TSleepFunction = std::function<void(int milliseconds)>;

// Sleeps the calling thread for the given time.
void RealSleep(int milliseconds);

// A text field of the record: replaced and read only under the record lock.
class TRecordText {
public:
    explicit TRecordText(std::mutex& lock) : Lock(lock) {}
    std::string Get() const;  // a copy, taken under the lock
    void Set(std::string text);

private:
    std::mutex& Lock;
    std::string Value;  // Unicode text, UTF-8
};

class TDRV_Protocol {
    // Guards the three texts; declared first so that they can be bound to it.
    mutable std::mutex RecordLock;

public:
    // Command bits (CommandBits) and status bits (StatusBits).
    static constexpr uint32_t JogFwdBit = 0x01, JogRevBit = 0x02;
    static constexpr uint32_t MoveFwdBit = 0x10, MoveMidBit = 0x20, MoveRevBit = 0x40, StopBit = 0x80;
    static constexpr uint32_t LevelBits = JogFwdBit | JogRevBit;
    static constexpr uint32_t CommandFwdLamp = 0x10, CommandMidLamp = 0x20, CommandRevLamp = 0x40;
    static constexpr uint32_t LimitFwdLamp = 0x80, LimitMidLamp = 0x100, LimitRevLamp = 0x200;

    // Link fields.
    std::atomic<uint32_t> TickCount{0};
    std::atomic<bool> Busy{false};
    std::atomic<bool> Connected{false};
    std::atomic<bool> LinkLost{false};
    std::atomic<int32_t> FailCount{0};
    std::atomic<uint32_t> CommandBits{0};
    TComm Comm;

    // Live status.
    std::atomic<int32_t> SupplyVoltage{0};
    std::atomic<int32_t> MotorCurrent{0};
    std::atomic<int32_t> MotorSpeed{0};
    std::atomic<int32_t> ActualPower{0};
    std::atomic<int32_t> Position{0};
    std::atomic<uint32_t> StatusBits{0};
    std::atomic<bool> Unlocked{false};
    std::atomic<int32_t> ParamLock{0};

    // Diagnostic text, trimmed.
    TRecordText ErrorText{RecordLock};

    // Lifetime counters.
    std::atomic<int32_t> PowerOnCount{0};
    std::atomic<int32_t> PowerOnTime{0};
    std::atomic<int32_t> MotorOnCount{0};
    std::atomic<int32_t> MotorOnTime{0};
    std::atomic<int32_t> CurrentFaultCount{0};
    std::atomic<int32_t> RelayFwdStrokes{0};
    std::atomic<int32_t> RelayRevStrokes{0};
    std::atomic<int32_t> PowerFailCount{0};

    // Identity texts.
    TRecordText ProductName{RecordLock};
    TRecordText FirmwareVersion{RecordLock};

    // The fifteen parameters; only the thread that runs the GUI-side exchanges touches them.
    TParameterSet ParameterSet;

    // Every answered status poll, in order, for readers on other threads.
    TStatusStream StatusPolls;
    // Counts the connections opened; the samples of one connection carry its number.
    std::atomic<uint64_t> ConnectionNumber{0};

    // The worker starts at the end of construction; sleep replaces the real waits.
    explicit TDRV_Protocol(TSleepFunction sleep = RealSleep);
    // Stops and joins the worker before any member goes.
    ~TDRV_Protocol();
    TDRV_Protocol(const TDRV_Protocol&) = delete;
    TDRV_Protocol& operator=(const TDRV_Protocol&) = delete;

    void ResetState();

    // The live status fields, each read whole.
    TLiveStatus LiveStatus() const;

    // Frame codec.
    static uint16_t Checksum(const std::string& text);
    bool SendFrame(const std::string& body);
    static bool CheckReply(const std::string& reply);

    // Board commands; each is one blocking exchange on the port.
    bool PollStatus();
    bool ReadCounters();
    bool ReadErrorText();
    bool ReadParameters();
    bool WriteParameters();
    // A password with a control character is refused: false, and nothing is sent.
    bool EnterPassword(const std::string& password);
    bool SetPassword(const std::string& password);
    bool ResetEncoder();
    // ResetEncoder that also reads the board's reply: true only when the board accepted it.
    bool ResetEncoderConfirmed();

    // Connection lifecycle, on the GUI thread.
    bool Connect(const std::string& portName);
    bool Disconnect();

    // Replaces list with the names COM1..COM16 that can be opened now.
    void ListPorts(std::vector<std::string>& list);

    // Asks the worker to stop and waits for it; the destructor does this too.
    void StopWorker();

private:
    enum class TPurge { None, First };
    static constexpr int NoRead = 0;

    // One exchange under the port lock: purge when asked, send the frame, wait, then read at
    // most readLimit bytes. The reply when a valid frame came; nothing for NoRead.
    std::optional<std::string> Exchange(const std::string& body, TPurge purge, int waitMs, int readLimit);

    void Execute();
    bool MayPoll() const;
    void Wait(int milliseconds);
    // Wakes the worker from its idle wait, after Connected or Terminated was set.
    void WakeWorker();

    // Recursive because some holders run whole exchanges inside one hold: the worker checks
    // MayPoll and polls under one hold, EnterPassword keeps it from its E frame through the
    // status poll that follows, and PollStatus takes its bits under the hold of its exchange.
    std::recursive_mutex PortLock;
    TSleepFunction Sleep;
    std::atomic<bool> Terminated{false};
    // The worker sleeps on IdleWake while not connected, instead of ticking for nothing.
    std::mutex IdleLock;
    std::condition_variable IdleWake;
    std::thread Worker;  // declared last: started when everything else is built
};
