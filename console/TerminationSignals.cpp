#include "console/TerminationSignals.h"

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {
sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}
}  // namespace

TTerminationSignals::TTerminationSignals()
{
    const sigset_t set = TerminationSet();
    if (pthread_sigmask(SIG_BLOCK, &set, &OldMask) != 0)
        return;
    Blocked = true;
    Fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

TTerminationSignals::~TTerminationSignals()
{
    if (Fd >= 0)
        close(Fd);
    if (!Blocked)
        return;
    // A signal that came too late to be read would otherwise end the process the moment
    // the mask is restored, before it could return 0.
    const sigset_t set = TerminationSet();
    const timespec none {};
    while (sigtimedwait(&set, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &OldMask, nullptr);
}

int TTerminationSignals::Take()
{
    signalfd_siginfo info {};
    if (Fd < 0 || read(Fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return 0;
    return static_cast<int>(info.ssi_signo);
}
