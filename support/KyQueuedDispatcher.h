#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "support/KyDispatcher.h"

namespace vexa
{

// What every main-thread dispatcher shares, whatever wakes its main thread: the live receivers, the queue in
// the order of arrival, and senders waiting until their task has run or been dropped. The thread that creates
// it is the main thread. A subclass wakes that thread in Wake and calls RunOldest there.
class TKyQueuedDispatcher : public TKyMainThreadDispatcher
{
public:
    TKyQueuedDispatcher(const TKyQueuedDispatcher&) = delete;
    TKyQueuedDispatcher& operator=(const TKyQueuedDispatcher&) = delete;

    TKyReceiverId Register() final;
    void Withdraw(TKyReceiverId aReceiver) final;
    void Post(TKyReceiverId aReceiver, std::function<void()> aTask) final;
    bool Send(TKyReceiverId aReceiver, std::function<void()> aTask) final;

    // Work queued and not yet run, sends included.
    std::size_t PendingCount();

protected:
    TKyQueuedDispatcher();
    ~TKyQueuedDispatcher() override = default;

    // Called with Mutex() held, once for every task queued.
    virtual void Wake() = 0;
    // Main thread: runs the oldest task; false when none was left (a withdrawal may have dropped it).
    bool RunOldest();
    // Refuses every receiver from now on and drops what is queued, releasing its senders.
    void WithdrawAll();

    std::mutex& Mutex() noexcept { return fMutex; }
    // With Mutex() held.
    std::size_t QueuedCount() const noexcept { return fQueue.size(); }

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
    // With fMutex held: drops the tasks matching aWhich, their senders finished without running.
    void DropTasks(const std::function<bool(const TTask&)>& aWhich);

    const std::thread::id fMainThread;
    std::mutex fMutex;
    std::condition_variable fSendFinished;
    std::deque<TTask> fQueue;
    std::unordered_set<TKyReceiverId> fLiveReceivers;
    TKyReceiverId fNextReceiver = 1;
};

} // namespace vexa
