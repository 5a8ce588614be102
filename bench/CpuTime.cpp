// voreldrv-cpu-time PID...: the CPU time each process has used so far, in nanoseconds, one
// line each. /proc counts in clock ticks of 10 ms, too coarse for a program that idles at a
// tenth of a percent; the process's CPU-time clock counts in nanoseconds and, unlike a sum
// over its threads, keeps the time of threads that have ended.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <sys/types.h>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: voreldrv-cpu-time PID...\n", stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view text(argv[i]);
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
        clockid_t clock{};
        timespec time{};
        if (error != std::errc() || end != text.data() + text.size() || pid <= 0) {
            std::fprintf(stderr, "voreldrv-cpu-time: not a process id: %s\n", argv[i]);
            return 2;
        }
        if (const int failure = clock_getcpuclockid(pid, &clock); failure != 0) {
            std::fprintf(stderr, "voreldrv-cpu-time: process %d: %s\n", pid, std::strerror(failure));
            return 1;
        }
        if (clock_gettime(clock, &time) != 0) {
            std::fprintf(stderr, "voreldrv-cpu-time: process %d: %s\n", pid, std::strerror(errno));
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec);
    }
    return 0;
}
