#pragma once
// A file size limit for this process, as a disk that fills up: a write beyond it is short
// or fails with EFBIG instead of raising SIGXFSZ. The old limit and signal action come back
// with Lift or at the end of the scope.

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &Saved) != 0)
            return;
        Previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = Saved;
        limited.rlim_cur = bytes;
        Active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        if (!Active)
            std::signal(SIGXFSZ, Previous);
    }
    ~TFileSizeLimit() { Lift(); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    // True while the limit holds.
    explicit operator bool() const { return Active; }

    void Lift()
    {
        if (!Active)
            return;
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, Previous);
        Active = false;
    }

private:
    rlimit Saved {};
    void (*Previous)(int) = SIG_DFL;
    bool Active = false;
};
