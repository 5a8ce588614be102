/*
 * Simulates the motor in encoder counts. MoveTo and Jog choose a direction through Start and set a
 * motion mode. Advance slices elapsed simulated time into steps of at most 5 ms, and each Step
 * raises rpm toward a limit, moves the position and stops at the target, an end position, the
 * motor time-out or lasting over-current. The electrical readings are derived on demand from Mode,
 * Rpm and Accelerating. FwdSign turns "toward FWD" into a sign in counts, because PosFW may lie
 * below PosREV.
 */
#include "sim/SimMotor.h"

#include <algorithm>
#include <cmath>

namespace {

// Advancing by 0.012 s runs steps of 0.005, 0.005 and 0.002 s, so stopping tests happen at least
// every 5 ms of simulated time.
constexpr double StepSeconds = 0.005;

// +1 when the FWD position lies at higher counts than the REV position.
int FwdSign(const TParameterSet& p)
{
    // Equal end positions count as FWD upward (+1).
    return p.PosFW >= p.PosREV ? 1 : -1;
}

double MaxRpm(const TParameterSet& p)
{
    // A Speed below 100, zero included, still gives 100 rpm, so the motor moves and Power never
    // divides by zero.
    return std::max(p.Speed, 100);
}

double CountsPerSecond(double rpm)
{
    // 3000 rpm is 50 revolutions a second, times 6 counts, which gives 300 counts a second.
    return rpm / 60.0 * TSimMotor::CountsPerRev;
}

// True when pos stands at or beyond the end position in direction dir (counts).
bool AtEnd(const TParameterSet& p, double pos, int dir)
{
    const int32_t end = dir == FwdSign(p) ? p.PosFW : p.PosREV;
    // Allows half a count: with dir +1 and an end of 100, a position of 99.5 gives 1 × (−0.5) ≥
    // −0.5, so it counts as at the end.
    return dir * (pos - end) >= -0.5;
}

}  // namespace

void TSimMotor::Start(const TParameterSet& p, int direction)
{
    // A repeated start in the same direction while moving changes nothing, so the counters are not
    // raised twice. Start never sets Mode; its callers do that afterwards.
    if (Mode != Motion::Idle && Dir == direction)
        return;
    if (Mode == Motion::Idle)
        ++MotorOnCount;
    else
        Rpm = 0;  // reversing: the relay drops out and the other one pulls in
    if (direction == FwdSign(p))
        ++RelayFwdStrokes;
    else
        ++RelayRevStrokes;
    Dir = direction;
    RunSeconds = 0;
    OverCurrentSeconds = 0;
    LastStopReason = nullptr;
}

void TSimMotor::MoveTo(const TParameterSet& p, int32_t target, uint32_t lamp)
{
    // Without Hall sensors the board has no position to steer by.
    if (p.Hall == 0 || std::lround(Pos) == target)
        return;
    // Dir is in counts, not in FWD/REV terms: a target above the position always runs upward.
    Start(p, target > Pos ? 1 : -1);
    Mode = Motion::MoveTo;
    Target = target;
    Lamp = lamp;
}

void TSimMotor::Jog(const TParameterSet& p, int direction)
{
    // direction is as asked (+1 toward FWD); dir is the same direction as a sign in counts.
    const int dir = direction * FwdSign(p);
    if (Mode == Motion::Jog && JogDir == direction)
        return;
    // A jog into an end the motor already stands at starts nothing and counts nothing.
    if (p.Hall != 0 && AtEnd(p, Pos, dir))
        return;  // the limit switch holds it
    Start(p, dir);
    Mode = Motion::Jog;
    JogDir = direction;
    Lamp = direction > 0 ? CommandFwdLamp : CommandRevLamp;
}

void TSimMotor::Stop()
{
    // LastStopReason is left as it is, so Step can call Stop and then record why it stopped.
    Mode = Motion::Idle;
    Rpm = 0;
    Accelerating = 0;
    Lamp = 0;
    JogDir = 0;
    OverCurrentSeconds = 0;
}

void TSimMotor::Advance(const TParameterSet& p, double dt)
{
    while (dt > 0) {
        const double step = std::min(dt, StepSeconds);
        Step(p, step);
        dt -= step;
    }
}

void TSimMotor::Step(const TParameterSet& p, double dt)
{
    if (Mode == Motion::Idle)
        return;
    const double maxRpm = MaxRpm(p);
    // RampUp is the time in ms from 0 to maxRpm: Speed 3000 and RampUp 500 give 6000 rpm/s. A
    // RampUp of 0 or less reaches full speed within one step.
    const double accel = p.RampUp > 0 ? maxRpm / (p.RampUp / 1000.0) : 1e9;  // rpm per second
    double allowed = maxRpm;
    double remaining = 0;
    if (Mode == Motion::MoveTo) {
        remaining = (Target - Pos) * Dir;
        // Brake so as to stop at the target, but never slower than a crawl.
        const double brakeRpm = std::sqrt(2 * CountsPerSecond(accel) * std::max(remaining, 0.0)) * 60.0 / CountsPerRev;
        allowed = std::clamp(brakeRpm, 0.05 * maxRpm, maxRpm);
    }
    const double newRpm = std::min(Rpm + accel * dt, allowed);
    // A positive rate here is what makes CurrentMilliamperes add its ramp current.
    Accelerating = (newRpm - Rpm) / dt;
    Rpm = newRpm;
    const double move = CountsPerSecond(Rpm) * dt;
    RunSeconds += dt;
    MotorOnSeconds += dt;
    if (p.Hall != 0) {
        // A step that would reach or pass the target lands exactly on it and stops, so there is no
        // overshoot. Without Hall sensors the position never changes, and only the time-out or
        // over-current stops the motor.
        if (Mode == Motion::MoveTo && move >= remaining) {
            Pos = Target;
            Stop();
            return;
        }
        Pos += Dir * move;
        if (Mode == Motion::Jog && AtEnd(p, Pos, Dir)) {
            // Puts the position exactly on the end it ran past, so StatusBits then shows that
            // end's limit lamp.
            Pos = Dir == FwdSign(p) ? p.PosFW : p.PosREV;
            Stop();
            return;
        }
    }
    // MotorTimeout is in ms of the present move; RunSeconds starts again at 0 on each Start,
    // reversals included.
    if (p.MotorTimeout > 0 && RunSeconds * 1000.0 >= p.MotorTimeout) {
        Stop();
        LastStopReason = "Error 21: motor timeout";
        return;
    }
    // The over-current has to last CurrentTimout ms without a break; a single step under the limit
    // clears the time gathered so far.
    if (CurrentMilliamperes() > p.Current) {
        OverCurrentSeconds += dt;
        if (OverCurrentSeconds * 1000.0 >= p.CurrentTimout) {
            Stop();
            ++CurrentFaultCount;
            LastStopReason = "Error 14: over-current";
        }
    } else {
        OverCurrentSeconds = 0;
    }
}

int32_t TSimMotor::CurrentMilliamperes() const
{
    if (Mode == Motion::Idle)
        return 0;
    // A running motor draws with its speed, more while it speeds up, plus any extra load.
    const double running = 150.0 + 0.27 * Rpm;
    const double ramp = Accelerating > 1 ? 400.0 : 0.0;
    return static_cast<int32_t>(running + ramp) + ExtraLoad;
}

int32_t TSimMotor::SupplyVoltage()
{
    std::uniform_int_distribution<int> jitter(-4, 4);
    // Integer division: 960 mA lowers 2400 by 24, and the noise then adds a value from −4 to 4.
    return 2400 - CurrentMilliamperes() / 40 + jitter(Noise);
}

int32_t TSimMotor::MotorCurrent() const
{
    return CurrentMilliamperes() / 10;
}

int32_t TSimMotor::Speed() const
{
    return static_cast<int32_t>(std::lround(Rpm));
}

int32_t TSimMotor::Power(const TParameterSet& p) const
{
    if (Mode == Motion::Idle)
        return 0;
    // Linear from MinPower at standstill to MaxPower at maxRpm: MinPower 20 and MaxPower 80 at
    // half speed give 50, held within 0–100.
    const double share = Rpm / MaxRpm(p);
    return std::clamp(static_cast<int32_t>(std::lround(p.MinPower + (p.MaxPower - p.MinPower) * share)), 0, 100);
}

int32_t TSimMotor::Position() const
{
    return static_cast<int32_t>(std::lround(Pos));
}

uint32_t TSimMotor::StatusBits(const TParameterSet& p) const
{
    // The command lamp shows only while moving. The limit lamps follow the position alone, so they
    // stay lit after a stop; the middle lamp allows half a count either way.
    uint32_t bits = Mode == Motion::Idle ? 0 : Lamp;
    const int fwd = FwdSign(p);
    if (AtEnd(p, Pos, fwd))
        bits |= LimitFwdLamp;
    if (AtEnd(p, Pos, -fwd))
        bits |= LimitRevLamp;
    if (std::abs(Pos - p.PosMID) <= 0.5)
        bits |= LimitMidLamp;
    return bits;
}
