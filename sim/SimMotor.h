#pragma once
// The motor behind the virtual board: motion with a speed ramp, electrical values and
// the lifetime counters that motion drives. Time is simulated seconds; no clock, no lock.

#include "protocol/ParameterSet.h"

#include <cstdint>
#include <random>

class TSimMotor {
public:
    static constexpr uint32_t CommandFwdLamp = 0x10, CommandMidLamp = 0x20, CommandRevLamp = 0x40;
    static constexpr uint32_t LimitFwdLamp = 0x80, LimitMidLamp = 0x100, LimitRevLamp = 0x200;
    // Encoder counts per revolution: at 3000 rpm the motor covers 300 counts a second.
    static constexpr double CountsPerRev = 6.0;

    explicit TSimMotor(uint32_t seed) : Noise(seed) {}

    // Starts a one-shot move to a position; the lamp is the command lamp lit meanwhile.
    void MoveTo(const TParameterSet& p, int32_t target, uint32_t lamp);
    // Starts (or keeps) jogging; direction +1 runs toward PosFW, -1 toward PosREV.
    void Jog(const TParameterSet& p, int direction);
    void Stop();
    bool Moving() const { return Mode != Motion::Idle; }
    bool Jogging() const { return Mode == Motion::Jog; }
    int JogDirection() const { return Mode == Motion::Jog ? JogDir : 0; }

    // Runs the motor for dt simulated seconds (in small steps).
    void Advance(const TParameterSet& p, double dt);

    void ResetPosition() { Pos = 0; }
    void SetExtraLoad(int milliamperes) { ExtraLoad = milliamperes; }

    int32_t SupplyVoltage();  // hundredths of a volt, with a little noise
    int32_t MotorCurrent() const;  // hundredths of an ampere
    int32_t Speed() const;
    int32_t Power(const TParameterSet& p) const;
    int32_t Position() const;
    uint32_t StatusBits(const TParameterSet& p) const;

    // Counters that motion changes.
    double MotorOnSeconds = 0;
    int32_t MotorOnCount = 0;
    int32_t RelayFwdStrokes = 0;
    int32_t RelayRevStrokes = 0;
    int32_t CurrentFaultCount = 0;
    // Set when the motor stopped on its own (over-current, time-out); the board shows it.
    const char* LastStopReason = nullptr;

private:
    enum class Motion { Idle, MoveTo, Jog };

    void Start(const TParameterSet& p, int direction);
    void Step(const TParameterSet& p, double dt);
    int32_t CurrentMilliamperes() const;

    Motion Mode = Motion::Idle;
    int Dir = 0;          // +1 or -1 in position counts
    int JogDir = 0;       // as asked for: +1 toward FWD
    int32_t Target = 0;
    uint32_t Lamp = 0;
    double Pos = 0;       // encoder counts
    double Rpm = 0;
    double Accelerating = 0;  // rpm/s of the last step, for the current it draws
    double RunSeconds = 0;    // of the present move, for the motor time-out
    double OverCurrentSeconds = 0;
    int ExtraLoad = 0;    // mA
    std::mt19937 Noise;
};
