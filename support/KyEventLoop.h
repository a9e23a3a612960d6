#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>

#include "support/KyQueuedDispatcher.h"

namespace vexa
{

// The small event loop of programs without Qt: the thread that creates it is the main thread, and work
// from other threads runs whenever that thread calls ProcessEvents.
class TKyEventLoop final : public TKyQueuedDispatcher
{
public:
    // Runs the work queued so far, first waiting up to aTimeout for some to arrive; returns how many ran.
    int ProcessEvents(std::chrono::milliseconds aTimeout);
    // Processes events until aDone() is true or aTimeout has passed; returns aDone().
    bool RunUntil(const std::function<bool()>& aDone, std::chrono::milliseconds aTimeout);

private:
    void Wake() override { fQueued.notify_one(); }

    std::condition_variable fQueued;
};

} // namespace vexa
