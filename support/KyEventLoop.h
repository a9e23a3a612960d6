#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "support/KyDispatcher.h"

namespace vexa
{

// The small event loop of programs without Qt: the thread that creates it is the main thread, and work
// from other threads runs whenever that thread calls ProcessEvents.
class TKyEventLoop final : public TKyMainThreadDispatcher
{
public:
    TKyEventLoop();
    TKyEventLoop(const TKyEventLoop&) = delete;
    TKyEventLoop& operator=(const TKyEventLoop&) = delete;

    TKyReceiverId Register() override;
    void Withdraw(TKyReceiverId aReceiver) override;
    void Post(TKyReceiverId aReceiver, std::function<void()> aTask) override;
    bool Send(TKyReceiverId aReceiver, std::function<void()> aTask) override;

    // Runs the work queued so far, first waiting up to aTimeout for some to arrive; returns how many ran.
    int ProcessEvents(std::chrono::milliseconds aTimeout);
    // Processes events until aDone() is true or aTimeout has passed; returns aDone().
    bool RunUntil(const std::function<bool()>& aDone, std::chrono::milliseconds aTimeout);

private:
    struct TSendState {
        bool Finished = false;
        bool Ran = false;
    };
    struct TTask {
        TKyReceiverId Receiver;
        std::function<void()> Work;
        TSendState* Sender; // nullptr for a post; else the waiting sender's state, on its stack
    };

    bool IsMainThread() const noexcept { return std::this_thread::get_id() == fMainThread; }

    const std::thread::id fMainThread;
    std::mutex fMutex;
    std::condition_variable fQueued;
    std::condition_variable fSendFinished;
    std::deque<TTask> fQueue;
    std::unordered_set<TKyReceiverId> fLiveReceivers;
    TKyReceiverId fNextReceiver = 1;
};

} // namespace vexa
