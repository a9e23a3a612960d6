#pragma once

#include <cstdint>
#include <functional>

namespace vexa
{

// Identifies the owner of work sent to the main thread, so that the work can be dropped when the owner goes.
using TKyReceiverId = std::uint64_t;

// Runs work on the main thread for workers. The window implements it with Qt's queued calls; the command-line
// tool and the tests with TKyEventLoop.
class TKyMainThreadDispatcher
{
public:
    virtual ~TKyMainThreadDispatcher() = default;

    // A new receiver; ids are never reused.
    virtual TKyReceiverId Register() = 0;
    // Main thread only: drops the receiver's pending work, releases every Send waiting for it and refuses
    // all later work for it. Call before the receiver is destroyed and before joining its workers.
    virtual void Withdraw(TKyReceiverId aReceiver) = 0;
    // Any thread: runs aTask later on the main thread unless the receiver is withdrawn first.
    virtual void Post(TKyReceiverId aReceiver, std::function<void()> aTask) = 0;
    // Runs aTask on the main thread and waits until it has run. False, without running it, when the
    // receiver is or gets withdrawn first.
    virtual bool Send(TKyReceiverId aReceiver, std::function<void()> aTask) = 0;
};

} // namespace vexa
