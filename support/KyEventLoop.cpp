/*
 * Drives the queued dispatcher on the main thread: ProcessEvents sleeps on fQueued, which Wake
 * signals, then runs one batch of work, and RunUntil repeats that in slices until aDone holds or
 * the deadline passes.
 */
#include "support/KyEventLoop.h"

#include <algorithm>
#include <mutex>

namespace vexa
{

int TKyEventLoop::ProcessEvents(std::chrono::milliseconds aTimeout)
{
    std::size_t budget = 0;
    {
        std::unique_lock lock(Mutex());
        fQueued.wait_for(lock, aTimeout, [&] {
            return QueuedCount() > 0;
        });
        // Only what is queued now: work that queues more work must not keep this call from returning.
        budget = QueuedCount();
    }
    int ran = 0;
    while (budget-- > 0 && RunOldest())
        ++ran;
    return ran;
}

bool TKyEventLoop::RunUntil(const std::function<bool()>& aDone, std::chrono::milliseconds aTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    while (!aDone()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The 50 ms cap makes aDone be checked again even while nothing arrives; with 120 ms left
        // and no work, the waits are 50, 50 and 20 ms.
        ProcessEvents(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

} // namespace vexa
