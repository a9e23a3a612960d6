#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "support/KyDispatcher.h"

class QObject;

namespace vexa
{

// The window's dispatcher: work from other threads runs on the thread that created it, through queued calls on
// that thread's Qt event loop. Gives the same guarantees as TKyEventLoop. Must outlive every worker that uses it
// (owners withdraw and join theirs first); work still queued when it goes is dropped.
class TKyQtDispatcher final : public TKyMainThreadDispatcher
{
public:
    TKyQtDispatcher();
    ~TKyQtDispatcher() override;
    TKyQtDispatcher(const TKyQtDispatcher&) = delete;
    TKyQtDispatcher& operator=(const TKyQtDispatcher&) = delete;

    TKyReceiverId Register() override;
    void Withdraw(TKyReceiverId aReceiver) override;
    void Post(TKyReceiverId aReceiver, std::function<void()> aTask) override;
    bool Send(TKyReceiverId aReceiver, std::function<void()> aTask) override;

    // Work queued and not yet run, sends included.
    std::size_t PendingCount();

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
    // Called with fMutex held: queues aTask and asks the main thread's loop to run the oldest task.
    void Enqueue(TTask aTask);
    // Main thread: runs the oldest task, if Withdraw left one.
    void RunOldest();
    // With fMutex held: marks every waiting sender of the tasks matching aWhich as finished without running.
    void DropTasks(const std::function<bool(const TTask&)>& aWhich);

    const std::thread::id fMainThread;
    std::unique_ptr<QObject> fContext; // lives on the main thread; queued calls die with it
    std::mutex fMutex;
    std::condition_variable fSendFinished;
    std::deque<TTask> fQueue;
    std::unordered_set<TKyReceiverId> fLiveReceivers;
    TKyReceiverId fNextReceiver = 1;
};

} // namespace vexa
