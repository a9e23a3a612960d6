#include "thumbnails/KyDispatchTimer.h"

#include <utility>

namespace vexa
{

TKyDispatchTimer::TKyDispatchTimer(TKyMainThreadDispatcher& aDispatcher, std::function<void()> aOnTimer)
    : fDispatcher(aDispatcher)
    , fReceiver(aDispatcher.Register())
    , fOnTimer(std::move(aOnTimer))
    , fThread([this](std::stop_token aStop) {
        Run(std::move(aStop));
    })
{
}

TKyDispatchTimer::~TKyDispatchTimer()
{
    // First, so that a thread waiting for the main thread is let go.
    fDispatcher.Withdraw(fReceiver);
    fThread.request_stop();
    fChanged.notify_all();
    fThread.join();
}

void TKyDispatchTimer::Start(std::chrono::milliseconds aDelay)
{
    {
        std::lock_guard lock(fMutex);
        ++fGeneration;
        fDue = std::chrono::steady_clock::now() + aDelay;
    }
    fActive = true;
    fChanged.notify_all();
}

void TKyDispatchTimer::Stop() noexcept
{
    {
        std::lock_guard lock(fMutex);
        ++fGeneration;
        fDue.reset();
    }
    fActive = false;
    fChanged.notify_all();
}

void TKyDispatchTimer::Fire(std::uint64_t aGeneration)
{
    // Read on the thread that writes it.
    if (!fActive || aGeneration != fGeneration)
        return;
    fActive = false;
    fOnTimer();
}

void TKyDispatchTimer::Run(std::stop_token aStop)
{
    std::unique_lock lock(fMutex);
    while (!aStop.stop_requested()) {
        if (!fChanged.wait(lock, aStop, [this] {
                return fDue.has_value();
            }))
            return;
        const auto due = *fDue;
        const std::uint64_t generation = fGeneration;
        // Woken early by a new Start or Stop, or by the stop request: look again.
        if (fChanged.wait_until(lock, aStop, due, [this, generation] {
                return fGeneration != generation;
            }))
            continue;
        if (aStop.stop_requested())
            return;
        fDue.reset();
        lock.unlock();
        fDispatcher.Post(fReceiver, [this, generation] {
            Fire(generation);
        });
        lock.lock();
    }
}

} // namespace vexa
