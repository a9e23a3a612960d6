#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "support/KyDispatcher.h"

namespace vexa
{

// A one-shot timer of the main thread's event loop: a thread of its own waits and hands the call to the main thread
// through the dispatcher, so that whoever awaits something (a starting server, the shared region) never sleeps on
// the main thread. Start, Stop and destruction on the main thread only; the call runs there too.
class TKyDispatchTimer final
{
public:
    TKyDispatchTimer(TKyMainThreadDispatcher& aDispatcher, std::function<void()> aOnTimer);
    // Withdraws what it handed over and ends its thread.
    ~TKyDispatchTimer();
    TKyDispatchTimer(const TKyDispatchTimer&) = delete;
    TKyDispatchTimer& operator=(const TKyDispatchTimer&) = delete;

    // One call after aDelay; replaces a call still to come.
    void Start(std::chrono::milliseconds aDelay);
    // The call still to come does not run, also when it was already handed to the main thread.
    void Stop() noexcept;
    bool Active() const noexcept { return fActive; }

private:
    void Run(std::stop_token aStop);
    void Fire(std::uint64_t aGeneration);

    TKyMainThreadDispatcher& fDispatcher;
    const TKyReceiverId fReceiver;
    std::function<void()> fOnTimer;
    bool fActive = false; // main thread
    std::mutex fMutex;
    std::condition_variable_any fChanged;
    std::optional<std::chrono::steady_clock::time_point> fDue; // guarded by fMutex
    std::uint64_t fGeneration = 0; // written on the main thread under fMutex; a call of another one is stale
    std::jthread fThread; // last: started once the members it uses exist
};

} // namespace vexa
