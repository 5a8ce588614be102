#pragma once
// A file descriptor that closes itself.

#include <unistd.h>
#include <utility>

class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : Fd(fd) {}
    TUniqueFd(TUniqueFd&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.Fd, -1));
        return *this;
    }
    ~TUniqueFd() { Reset(); }

    int Get() const { return Fd; }
    bool Valid() const { return Fd >= 0; }
    void Reset(int fd = -1)
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = fd;
    }
    // Closes now and tells whether the close succeeded (it can report a late write error).
    bool Close() { return ::close(std::exchange(Fd, -1)) == 0; }

private:
    int Fd = -1;
};
