/*
 * Carries out the queued dispatcher: Register adds ids to a live set, Post and Send queue tasks
 * only for live receivers, RunOldest runs them on the main thread in order of arrival, and the
 * withdrawals drop queued tasks. One mutex guards the live set, the queue and every sender's
 * state. A sender off the main thread sleeps on fSendFinished until RunOldest or DropTasks marks
 * its state finished.
 */
#include "support/KyQueuedDispatcher.h"

#include <algorithm>

namespace vexa
{

TKyQueuedDispatcher::TKyQueuedDispatcher()
    : fMainThread(std::this_thread::get_id())
{
}

TKyReceiverId TKyQueuedDispatcher::Register()
{
    std::lock_guard lock(fMutex);
    // Ids start at 1 and only grow, so a withdrawn id is never handed out again.
    const TKyReceiverId id = fNextReceiver++;
    fLiveReceivers.insert(id);
    return id;
}

void TKyQueuedDispatcher::Withdraw(TKyReceiverId aReceiver)
{
    std::lock_guard lock(fMutex);
    fLiveReceivers.erase(aReceiver);
    // Only tasks still queued are dropped; one that RunOldest has already taken off the queue may
    // still run.
    DropTasks([aReceiver](const TTask& aTask) {
        return aTask.Receiver == aReceiver;
    });
}

void TKyQueuedDispatcher::WithdrawAll()
{
    std::lock_guard lock(fMutex);
    fLiveReceivers.clear();
    DropTasks([](const TTask&) {
        return true;
    });
}

void TKyQueuedDispatcher::DropTasks(const std::function<bool(const TTask&)>& aWhich)
{
    std::erase_if(fQueue, [&](TTask& aTask) {
        if (!aWhich(aTask))
            return false;
        // Finished with Ran left false makes the waiting Send return false.
        if (aTask.Sender)
            aTask.Sender->Finished = true;
        return true;
    });
    fSendFinished.notify_all();
}

void TKyQueuedDispatcher::Post(TKyReceiverId aReceiver, std::function<void()> aTask)
{
    std::lock_guard lock(fMutex);
    if (!fLiveReceivers.contains(aReceiver))
        return;
    fQueue.push_back({aReceiver, std::move(aTask), nullptr});
    Wake();
}

bool TKyQueuedDispatcher::Send(TKyReceiverId aReceiver, std::function<void()> aTask)
{
    // Queueing here would make the main thread wait for a RunOldest that only it can call, so the
    // task runs at once instead.
    if (IsMainThread()) {
        {
            // The lock is released before the task runs, so the task may itself post, send or
            // withdraw on this non-recursive mutex.
            std::lock_guard lock(fMutex);
            if (!fLiveReceivers.contains(aReceiver))
                return false;
        }
        aTask();
        return true;
    }
    // The state lives on this stack; the wait below keeps it alive until RunOldest or DropTasks
    // has finished writing to it.
    TSendState state;
    std::unique_lock lock(fMutex);
    if (!fLiveReceivers.contains(aReceiver))
        return false;
    fQueue.push_back({aReceiver, std::move(aTask), &state});
    Wake();
    fSendFinished.wait(lock, [&] {
        return state.Finished;
    });
    return state.Ran;
}

std::size_t TKyQueuedDispatcher::PendingCount()
{
    std::lock_guard lock(fMutex);
    return fQueue.size();
}

bool TKyQueuedDispatcher::RunOldest()
{
    std::unique_lock lock(fMutex);
    if (fQueue.empty())
        return false;
    TTask task = std::move(fQueue.front());
    fQueue.pop_front();
    // Unlocked while the work runs, so the task can call back into the dispatcher and other
    // threads can keep queueing.
    lock.unlock();
    task.Work();
    lock.lock();
    if (task.Sender) {
        task.Sender->Ran = true;
        task.Sender->Finished = true;
        fSendFinished.notify_all();
    }
    return true;
}

} // namespace vexa
