/*
 * Serves a virtual board over a pseudo-terminal from one thread. That thread reads CR-terminated
 * requests from the master, passes them to TSimBoard, applies injected or random faults and queues
 * the replies by due time. It writes each reply once it is due, and every frame goes to an
 * in-memory list and an optional log file. Control calls from other threads lock Lock and change
 * state directly, or run plug changes through RunOnThread, which wakes the serving thread via an
 * eventfd. Code that holds both mutexes takes Lock before FrameLock. Start must succeed before
 * anything is served, and Stop joins the thread and unplugs.
 */
#include "sim/SimServer.h"

#include "protocol/Codec.h"
#include "serial/PortNames.h"
#include "sim/FrameLog.h"
#include "sim/SimBoard.h"
#include "sim/SimPty.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Beyond this, only the newest MaxInputBytes of unterminated input are kept.
constexpr size_t MaxInputBytes = 4096;      // unterminated input kept while waiting for a CR
constexpr size_t MaxKeptFrames = 200'000;   // the in-memory log drops its older half beyond this
// Upper bound on each poll, so replugging and Board.Advance run at least this often without any
// input.
constexpr auto IdleTick = std::chrono::milliseconds(10);

int64_t Micros(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// How long after the console's read a late reply (or the rest of a split one) comes:
// S and P wait 300 ms for their reply, everything else 50 ms.
std::chrono::milliseconds LateBy(char letter)
{
    // Added on top of the normal reply delay by LateReply and by the second half of SplitReply.
    return std::chrono::milliseconds(letter == 'S' || letter == 'P' ? 400 : 150);
}

// The reply without its last field: a list loses its last "value,", a result or text
// reply its last character.
std::string DropLastField(const std::string& body)
{
    // Empty and one-character bodies come back unchanged.
    if (body.size() <= 1)
        return body;
    const char lead = body[0];
    // Example: "O12,34," searches from index 5, finds the comma at 3 and gives "O12,"; "O12,"
    // finds no earlier comma and keeps only "O".
    if ((lead == 'O' || lead == 'C' || lead == 'R') && body.back() == ',') {
        const size_t previous = body.find_last_of(',', body.size() - 2);
        return body.substr(0, previous == std::string::npos ? 1 : previous + 1);
    }
    // Example: "ABC" becomes "AB".
    return body.substr(0, body.size() - 1);
}

// A status request with a command bit, or an encoder reset: what a board acts on.
bool CarriesCommand(const std::string& frame)
{
    // Invalid frames never count as commands, so they are never swallowed.
    if (!IsValidFrame(frame))
        return false;
    if (frame[0] == 'Z')
        return true;
    // The hex field between the letter and the first blank must be nonzero; "O0 ..." is a plain
    // status request, and an O frame without a blank is not a command.
    const size_t blank = frame.find(' ');
    return frame[0] == 'O' && blank != std::string::npos
        && ParseHexField(std::string_view(frame).substr(1, blank - 1)) != 0;
}

}  // namespace

struct TSimServer::TImpl {
    // One chunk of reply bytes and the earliest time it may be written.
    struct TPending {
        Clock::time_point Due;
        std::string Bytes;
    };

    // Options is declared before Board, so Board is built from the moved-in options. The fault
    // generator is seeded from Options.Seed, so equal seeds and requests give equal random faults.
    // Probability and ReplyDelayMs are copies that the control calls change without touching
    // Options.
    explicit TImpl(TSimOptions options)
        : Options(std::move(options)),
          Board(Options),
          FaultRandom(Options.Seed),
          Probability(Options.FaultProbability),
          ReplyDelayMs(Options.ReplyDelayMs)
    {
    }

    // Guards everything below up to the frame log.
    mutable std::mutex Lock;
    std::condition_variable TaskDone;
    TSimOptions Options;
    TSimBoard Board;
    std::mt19937 FaultRandom;
    // Each entry is a fault and how many more replies get it, served front first.
    std::deque<std::pair<TSimFault, int>> Injected;
    int64_t CommandsToSwallow = 0;
    std::array<double, SimFaultCount> Probability;
    bool Silent = false;
    int ReplyDelayMs = 0;
    std::vector<TPending> Outgoing;
    // Set only while unplugged, to when the serving thread tries to plug in again.
    std::optional<Clock::time_point> ReplugAt;
    std::string Name, LinkPath, Device;
    bool Running = false;
    bool IsPlugged = false;
    std::deque<std::function<void()>> Tasks;
    // TasksQueued hands out tickets; a waiter returns once TasksDone reaches its ticket.
    uint64_t TasksDone = 0, TasksQueued = 0;

    // Used by the serving thread only (and by Start and Stop while it does not run).
    TSimPty Pty;
    std::string Input;
    std::thread Thread;
    std::atomic<bool> Stopping{false};
    int WakeFd = -1;

    mutable std::mutex FrameLock;
    mutable std::condition_variable FrameArrived;
    std::vector<TSimFrame> FrameList;
    FILE* LogFile = nullptr;

    // Adding one to the eventfd makes the serving thread's poll return; a failed write is ignored,
    // since any count already pending wakes it.
    void Wake() const
    {
        const uint64_t one = 1;
        if (WakeFd >= 0)
            (void)!write(WakeFd, &one, sizeof one);
    }

    // Runs task on the serving thread and waits for it; false when the board is not running.
    bool RunOnThread(std::function<void()> task)
    {
        std::unique_lock<std::mutex> guard(Lock);
        // Serve clears Running and then runs the leftover tasks under the same lock, so every task
        // queued while Running was true is still run and no caller waits forever.
        if (!Running)
            return false;
        Tasks.push_back(std::move(task));
        const uint64_t ticket = ++TasksQueued;
        Wake();
        // The wait releases Lock, so the serving thread can take it and run the task.
        TaskDone.wait(guard, [&] { return TasksDone >= ticket; });
        return true;
    }

    void RunTasks(std::unique_lock<std::mutex>& guard)
    {
        while (!Tasks.empty()) {
            std::function<void()> task = std::move(Tasks.front());
            Tasks.pop_front();
            // The task runs with Lock held, so it must not call the public methods that lock it
            // again.
            task();  // runs under Lock
            ++TasksDone;
        }
        TaskDone.notify_all();
        (void)guard;
    }

    void Record(const TSimFrame& frame)
    {
        std::lock_guard<std::mutex> guard(FrameLock);
        RecordLocked(frame);
    }

    // Appends to the log; the caller holds FrameLock.
    void RecordLocked(const TSimFrame& frame)
    {
        if (LogFile) {
            std::fprintf(LogFile, "%s\n", FormatLogLine(frame).c_str());
            std::fflush(LogFile);
        }
        // At the limit the oldest 100,000 frames go, so the list then holds 100,001.
        if (FrameList.size() >= MaxKeptFrames)
            FrameList.erase(FrameList.begin(), FrameList.begin() + MaxKeptFrames / 2);
        FrameList.push_back(frame);
        FrameArrived.notify_all();
    }

    // Events go only to the log file, never into FrameList.
    void Note(const char* event)
    {
        std::lock_guard<std::mutex> guard(FrameLock);
        if (LogFile) {
            std::fprintf(LogFile, "%lld -- %s\n", static_cast<long long>(Micros(Clock::now())), event);
            std::fflush(LogFile);
        }
    }

    // Under Lock.
    std::optional<TSimFault> NextFault()
    {
        // Injected faults win over random ones: an entry with count 3 hits the next three replies.
        if (!Injected.empty()) {
            const TSimFault fault = Injected.front().first;
            if (--Injected.front().second <= 0)
                Injected.pop_front();
            return fault;
        }
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        // Types are drawn in enum order and the first hit wins. A draw uses FaultRandom only for
        // types whose probability is above zero. SwallowCommands is left out because
        // SwallowsCommand draws it before the board handles a request.
        for (int i = 0; i < SimFaultCount; ++i)
            if (i != static_cast<int>(TSimFault::SwallowCommands) && Probability[i] > 0
                && chance(FaultRandom) < Probability[i])
                return static_cast<TSimFault>(i);
        return std::nullopt;
    }

    // Under Lock: whether this request, which carries a command, is swallowed.
    bool SwallowsCommand()
    {
        // An explicit count is used up before any random draw.
        if (CommandsToSwallow > 0) {
            --CommandsToSwallow;
            return true;
        }
        const double p = Probability[static_cast<size_t>(TSimFault::SwallowCommands)];
        return p > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(FaultRandom) < p;
    }

    // Under Lock.
    void Queue(Clock::time_point due, std::string bytes)
    {
        // upper_bound places the reply after those with the same due time, so equal times keep
        // their order and the front is always the earliest.
        const auto at = std::upper_bound(Outgoing.begin(), Outgoing.end(), due,
                                         [](Clock::time_point t, const TPending& p) { return t < p.Due; });
        Outgoing.insert(at, TPending{due, std::move(bytes)});
    }

    // Under Lock, on the serving thread.
    void HandleFrame(const std::string& frame, Clock::time_point now)
    {
        // Silent requests are still recorded by ReadInput, but they never reach the board and get
        // no reply.
        if (Silent)
            return;
        // A swallowed command never reaches the board, so it changes nothing there and gets no
        // reply.
        if (CarriesCommand(frame) && SwallowsCommand())
            return;
        const std::optional<std::string> body = Board.Handle(frame, now);
        // When the board gives no reply, no fault is drawn, so injected counts are not used up.
        if (!body)
            return;
        const char letter = (*body)[0];
        const Clock::time_point due = now + std::chrono::milliseconds(ReplyDelayMs);
        const std::optional<TSimFault> fault = NextFault();
        if (!fault) {
            Queue(due, BuildFrame(*body));
            return;
        }
        switch (*fault) {
        case TSimFault::SwallowCommands:  // drawn before the board handles a request, never here
            Queue(due, BuildFrame(*body));
            return;
        case TSimFault::NoReply:
            return;
        case TSimFault::Unplug:
            // UnplugNow also clears Outgoing, so replies queued earlier are lost with this one.
            UnplugNow();
            ReplugAt = now + std::chrono::milliseconds(Options.UnplugMs);
            return;
        case TSimFault::BadChecksum: {
            char digits[5];
            // The checksum is off by one and masked to four digits, so 0xFFFF becomes 0000.
            std::snprintf(digits, sizeof digits, "%04X", (FrameChecksum(*body) + 1) & 0xFFFF);
            Queue(due, *body + digits + "\r");
            return;
        }
        case TSimFault::MissingField:
            Queue(due, BuildFrame(DropLastField(*body)));
            return;
        case TSimFault::TrailingBytes:
            Queue(due, BuildFrame(*body) + "#!");
            return;
        case TSimFault::LateReply:
            Queue(due + LateBy(letter), BuildFrame(*body));
            return;
        case TSimFault::SplitReply: {
            const std::string bytes = BuildFrame(*body);
            // Example: a nine-byte frame goes as four bytes now and five after LateBy.
            const size_t half = bytes.size() / 2;
            Queue(due, bytes.substr(0, half));
            Queue(due + LateBy(letter), bytes.substr(half));
            return;
        }
        }
    }

    // Under Lock, on the serving thread (or with it stopped).
    void UnplugNow()
    {
        // Closing the pair removes the link; partial input and queued replies belong to the old
        // connection and are dropped.
        Pty.Close();
        Input.clear();
        Outgoing.clear();
        Device.clear();
        IsPlugged = false;
        Note("unplugged");
    }

    // Under Lock, on the serving thread (or before it starts).
    bool PlugIn(std::string& error, bool* taken = nullptr)
    {
        // Cleared first, so Serve must set it again after a failed attempt.
        ReplugAt.reset();
        if (!Pty.Open(error))
            return false;
        // On a failed publish the pair is closed too, and taken is passed on to the caller.
        if (!Pty.Publish(LinkPath, error, taken)) {
            Pty.Close();
            return false;
        }
        Device = Pty.Device();
        IsPlugged = true;
        Note("plugged in");
        return true;
    }

    void ReadInput(Clock::time_point now)
    {
        char buffer[1024];
        for (;;) {
            // The master is non-blocking, so this drains everything buffered and stops at EAGAIN.
            const ssize_t n = read(Pty.Master(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            Input.append(buffer, static_cast<size_t>(n));
        }
        size_t cr;
        // Each frame keeps its CR, and all frames from one pass share the same timestamp.
        while ((cr = Input.find('\r')) != std::string::npos) {
            const std::string frame = Input.substr(0, cr + 1);
            Input.erase(0, cr + 1);
            Record(TSimFrame{Micros(now), true, frame});
            HandleFrame(frame, now);
        }
        if (Input.size() > MaxInputBytes)
            Input.erase(0, Input.size() - MaxInputBytes);
    }

    void WriteDue(Clock::time_point now)
    {
        // Replies are written only while a master is open.
        while (!Outgoing.empty() && Outgoing.front().Due <= now && Pty.Master() >= 0) {
            const std::string bytes = std::move(Outgoing.front().Bytes);
            Outgoing.erase(Outgoing.begin());
            // The frame log is held across the write, so that whoever has read these bytes
            // finds them in the log too.
            std::lock_guard<std::mutex> logGuard(FrameLock);
            // A full terminal buffer means nobody reads: the reply is lost as on a real line.
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = write(Pty.Master(), bytes.data() + done, bytes.size() - done);
                // A full buffer or an error drops the rest, yet the whole reply is still recorded
                // as sent.
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            RecordLocked(TSimFrame{Micros(Clock::now()), false, bytes});
        }
    }

    void Serve()
    {
        std::unique_lock<std::mutex> guard(Lock);
        while (!Stopping) {
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(IdleTick);
            const Clock::time_point now = Clock::now();
            if (!Outgoing.empty())
                wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(Outgoing.front().Due - now));
            // Descriptors of -1, when unplugged or unwatched, are ignored by poll.
            pollfd fds[3] = {{WakeFd, POLLIN, 0}, {Pty.Master(), POLLIN, 0}, {Pty.Watch(), POLLIN, 0}};
            // Lock is free during the poll, so control calls can run meanwhile.
            guard.unlock();
            poll(fds, 3, static_cast<int>(std::max<int64_t>(wait.count(), 0)));
            guard.lock();
            if (fds[0].revents & POLLIN) {
                uint64_t count;
                (void)!read(WakeFd, &count, sizeof count);
            }
            RunTasks(guard);
            const Clock::time_point at = Clock::now();
            // Tasks run after poll may have closed the polled master, so revents counts only when
            // the descriptor still matches.
            if (fds[1].fd >= 0 && fds[1].fd == Pty.Master() && (fds[1].revents & POLLIN))
                ReadInput(at);
            if (fds[2].fd >= 0 && fds[2].fd == Pty.Watch() && (fds[2].revents & POLLIN))
                Pty.HandleWatchEvents();
            // While plugging in fails, it is retried every UnplugMs.
            if (ReplugAt && at >= *ReplugAt) {
                std::string error;
                if (!PlugIn(error))
                    ReplugAt = at + std::chrono::milliseconds(Options.UnplugMs);
            }
            Board.Advance(at);
            WriteDue(Clock::now());
        }
        Running = false;
        RunTasks(guard);
    }
};

TSimServer::TSimServer(TSimOptions options) : Impl(std::make_unique<TImpl>(std::move(options))) {}

TSimServer::~TSimServer()
{
    Stop();
}

// Validates the name, prepares the port directory, opens the log, plugs in, makes the eventfd and
// starts the thread; each failure undoes the steps before it.
bool TSimServer::Start(const std::string& name, std::string* error, TSimStartFailure* failure)
{
    std::string message;
    if (failure)
        *failure = TSimStartFailure::None;
    auto fail = [&](std::string text, TSimStartFailure cause = TSimStartFailure::Other) {
        if (error)
            *error = std::move(text);
        if (failure)
            *failure = cause;
        return false;
    };
    // Running() takes Lock itself, so it runs before the guard below.
    if (Running())
        return fail("the virtual board is already running as " + Name());
    if (!IsSimPortName(name))
        return fail("\"" + name + "\" is not a port name of the form COM<number>", TSimStartFailure::BadName);
    const std::optional<std::string> dir = EnsurePortDirectory();
    if (!dir) {
        // errno is saved at once, since PortDirectoryRefusal and PortDirectory may change it.
        const int cause = errno;
        const std::string refusal = PortDirectoryRefusal(PortDirectory());
        if (cause == EPERM && !refusal.empty())
            return fail("cannot use the port directory " + PortDirectory() + ": " + refusal +
                            ", so the console would not trust it",
                        TSimStartFailure::PortDirectory);
        return fail("cannot make the port directory " + PortDirectory() + ": " + std::strerror(cause),
                    TSimStartFailure::PortDirectory);
    }

    // Lock is held until Start returns, so the new thread's Serve waits for it before serving.
    std::unique_lock<std::mutex> guard(Impl->Lock);
    Impl->Name = name;
    Impl->LinkPath = *dir + "/" + name;
    if (!Impl->Options.LogPath.empty()) {
        std::lock_guard<std::mutex> frames(Impl->FrameLock);
        // Mode "w" empties an existing log.
        Impl->LogFile = std::fopen(Impl->Options.LogPath.c_str(), "w");
        if (!Impl->LogFile)
            return fail("cannot write the log " + Impl->Options.LogPath + ": " + std::strerror(errno));
    }
    auto closeLog = [&] {
        std::lock_guard<std::mutex> frames(Impl->FrameLock);
        if (Impl->LogFile)
            std::fclose(Impl->LogFile);
        Impl->LogFile = nullptr;
    };
    bool taken = false;
    // taken tells a name held by another program apart from other failures.
    if (!Impl->PlugIn(message, &taken)) {
        closeLog();
        return fail(message, taken ? TSimStartFailure::Taken : TSimStartFailure::Other);
    }
    Impl->WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (Impl->WakeFd < 0) {
        Impl->UnplugNow();
        closeLog();
        return fail(std::string("cannot start: ") + std::strerror(errno));
    }
    Impl->Stopping = false;
    Impl->Running = true;
    // The thread uses this; the destructor calls Stop, which joins it before Impl goes away.
    Impl->Thread = std::thread([this] { Impl->Serve(); });
    return true;
}

void TSimServer::Stop()
{
    // A call before Start, or a second call, returns here.
    if (!Impl->Thread.joinable())
        return;
    Impl->Stopping = true;
    Impl->Wake();
    Impl->Thread.join();
    std::lock_guard<std::mutex> guard(Impl->Lock);
    // Only a plugged board is unplugged, so "unplugged" is logged once.
    if (Impl->IsPlugged)
        Impl->UnplugNow();
    Impl->Outgoing.clear();
    Impl->ReplugAt.reset();
    // Closed only after the join, so the serving thread never polls a closed eventfd.
    close(Impl->WakeFd);
    Impl->WakeFd = -1;
    std::lock_guard<std::mutex> frames(Impl->FrameLock);
    if (Impl->LogFile)
        std::fclose(Impl->LogFile);
    Impl->LogFile = nullptr;
}

bool TSimServer::Running() const
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    return Impl->Running;
}

std::string TSimServer::Name() const
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    return Impl->Name;
}

std::string TSimServer::LinkPath() const
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    return Impl->LinkPath;
}

std::string TSimServer::DevicePath() const
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    return Impl->Device;
}

void TSimServer::SetLocked(bool locked)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.SetLocked(locked);
}

void TSimServer::SetPassword(const std::string& password)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.SetPassword(password);
}

void TSimServer::SetParamLock(int32_t value)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.SetParamLock(value);
}

void TSimServer::SetDiagnosticText(const std::string& text)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.SetDiagnosticText(text);
}

void TSimServer::ResumeDiagnosticTexts()
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.ResumeDiagnosticTexts();
}

void TSimServer::SetParameters(const TParameterSet& parameters)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.SetParameters(parameters);
}

TParameterSet TSimServer::Parameters() const
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    return Impl->Board.GetParameters();
}

void TSimServer::SetExtraLoad(int milliamperes)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.SetExtraLoad(milliamperes);
}

void TSimServer::SetDroppedParameter(int wireIndex)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.SetDroppedParameter(wireIndex);
}

void TSimServer::SetCountPolls(bool on)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Board.SetCountPolls(on);
}

TSimStatus TSimServer::Status() const
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    // The board is advanced to now first, so the status is current even between serving passes.
    Impl->Board.Advance(Clock::now());
    return Impl->Board.Status();
}

void TSimServer::InjectFault(TSimFault fault, int count)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    // Counts of zero or below are ignored.
    if (count <= 0)
        return;
    // It waits for the next requests that carry a command, not for the next replies.
    if (fault == TSimFault::SwallowCommands)
        Impl->CommandsToSwallow += count;
    else
        Impl->Injected.emplace_back(fault, count);
}

void TSimServer::SetFaultProbability(TSimFault fault, double probability)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    // Example: 1.5 becomes 1.0, and -0.2 becomes 0.
    Impl->Probability[static_cast<size_t>(fault)] = std::clamp(probability, 0.0, 1.0);
}

void TSimServer::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    Impl->Silent = silent;
}

bool TSimServer::WaitServed(std::chrono::milliseconds timeout) const
{
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        {
            // The serving thread reads, handles and answers under this lock, so what it has
            // read is answered by the time the lock is free.
            std::lock_guard<std::mutex> guard(Impl->Lock);
            const int master = Impl->Pty.Master();
            int unread = 0;
            // Also true when not running, unplugged or when FIONREAD fails. A reply due later does
            // not count, so with a reply delay this returns before that reply is written.
            const bool allRead = !Impl->Running || master < 0 || ioctl(master, FIONREAD, &unread) != 0 || unread == 0;
            if (allRead && (Impl->Outgoing.empty() || Impl->Outgoing.front().Due > Clock::now()))
                return true;
        }
        if (Clock::now() >= end)
            return false;
        // Checked again every millisecond until the timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TSimServer::SetReplyDelay(int milliseconds)
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    // Negative delays become zero.
    Impl->ReplyDelayMs = std::max(milliseconds, 0);
}

bool TSimServer::Unplug()
{
    bool done = false;
    // Clearing ReplugAt keeps a fault's scheduled replug from undoing this. The result is false
    // when not running or already unplugged.
    const bool ran = Impl->RunOnThread([&] {
        Impl->ReplugAt.reset();
        if (Impl->IsPlugged) {
            Impl->UnplugNow();
            done = true;
        }
    });
    return ran && done;
}

bool TSimServer::Replug()
{
    bool done = false;
    const bool ran = Impl->RunOnThread([&] {
        std::string error;
        // An already plugged board counts as success; PlugIn also clears any pending replug.
        done = Impl->IsPlugged || Impl->PlugIn(error);
    });
    return ran && done;
}

bool TSimServer::Plugged() const
{
    std::lock_guard<std::mutex> guard(Impl->Lock);
    return Impl->IsPlugged;
}

std::vector<TSimFrame> TSimServer::Frames() const
{
    std::lock_guard<std::mutex> guard(Impl->FrameLock);
    return Impl->FrameList;
}

void TSimServer::ClearFrames()
{
    std::lock_guard<std::mutex> guard(Impl->FrameLock);
    Impl->FrameList.clear();
}

std::optional<TSimFrame> TSimServer::WaitForFrame(const std::function<bool(const TSimFrame&)>& match,
                                                  std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard(Impl->FrameLock);
    std::optional<TSimFrame> found;
    // The predicate is checked before waiting, so a match already in the list returns at once. The
    // oldest match wins, and ClearFrames discards earlier frames. match runs with FrameLock held.
    Impl->FrameArrived.wait_for(guard, timeout, [&] {
        for (const TSimFrame& frame : Impl->FrameList)
            if (match(frame)) {
                found = frame;
                return true;
            }
        return false;
    });
    return found;
}

std::optional<TSimFrame> TSimServer::WaitForRequest(char letter, std::chrono::milliseconds timeout) const
{
    // Received marks frames read from the console; the request is matched by its first byte.
    return WaitForFrame([letter](const TSimFrame& f) { return f.Received && !f.Bytes.empty() && f.Bytes[0] == letter; },
                        timeout);
}
