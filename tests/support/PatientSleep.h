#pragma once
// The protocol object's sleep for tests against a board in the same process: after each
// wait for a reply (50 ms or more) it also waits, up to a quarter of a second, for the
// reply's first byte, and before that, when it is given a way to, until the board has
// answered what it was sent. Under a sanitizer on a loaded machine the board can answer
// later than the protocol's fixed wait; with this, timing never decides a test's outcome,
// and the frames and their order stay what the protocol sends.

#include "protocol/Protocol.h"

#include <atomic>
#include <functional>
#include <memory>
#include <poll.h>

class TPatientSleep {
public:
    // The sleep to give the protocol object; it looks at the port of the object Watch names.
    TSleepFunction Function() const
    {
        return [watched = Watched, served = Served](int milliseconds) {
            RealSleep(milliseconds);
            const TDRV_Protocol* const protocol = watched->load();
            if (milliseconds < 50 || !protocol || protocol->Comm.Handle < 0)
                return;
            if (*served)
                (*served)();
            pollfd pending {protocol->Comm.Handle, POLLIN, 0};
            poll(&pending, 1, 250);
        };
    }

    // served waits, within its own limit, until the board has answered what it was sent
    // (TSimServer::WaitServed); it is set before the protocol object is used.
    void Watch(const TDRV_Protocol* protocol, std::function<void()> served = nullptr)
    {
        *Served = std::move(served);
        Watched->store(protocol);
    }

private:
    std::shared_ptr<std::function<void()>> Served = std::make_shared<std::function<void()>>();
    std::shared_ptr<std::atomic<const TDRV_Protocol*>> Watched =
        std::make_shared<std::atomic<const TDRV_Protocol*>>(nullptr);
};
