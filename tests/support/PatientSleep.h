#pragma once
// The protocol object's sleep for tests against a board in the same process: after each
// wait for a reply (50 ms or more) it also waits, up to a quarter of a second, for the
// reply's first byte. Under a sanitizer on a loaded machine the board can answer later than
// the protocol's fixed wait; with this, timing never decides a test's outcome, and the
// frames and their order stay what the protocol sends.

#include "protocol/Protocol.h"

#include <atomic>
#include <memory>
#include <poll.h>

class TPatientSleep {
public:
    // The sleep to give the protocol object; it looks at the port of the object Watch names.
    TSleepFunction Function() const
    {
        return [watched = Watched](int milliseconds) {
            RealSleep(milliseconds);
            const TDRV_Protocol* const protocol = watched->load();
            if (milliseconds < 50 || !protocol || protocol->Comm.Handle < 0)
                return;
            pollfd pending {protocol->Comm.Handle, POLLIN, 0};
            poll(&pending, 1, 250);
        };
    }

    void Watch(const TDRV_Protocol* protocol) { Watched->store(protocol); }

private:
    std::shared_ptr<std::atomic<const TDRV_Protocol*>> Watched =
        std::make_shared<std::atomic<const TDRV_Protocol*>>(nullptr);
};
