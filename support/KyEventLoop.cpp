#include "support/KyEventLoop.h"

#include <algorithm>

namespace vexa
{

TKyEventLoop::TKyEventLoop()
    : fMainThread(std::this_thread::get_id())
{
}

TKyReceiverId TKyEventLoop::Register()
{
    std::lock_guard lock(fMutex);
    const TKyReceiverId id = fNextReceiver++;
    fLiveReceivers.insert(id);
    return id;
}

void TKyEventLoop::Withdraw(TKyReceiverId aReceiver)
{
    std::lock_guard lock(fMutex);
    fLiveReceivers.erase(aReceiver);
    std::erase_if(fQueue, [&](TTask& aTask) {
        if (aTask.Receiver != aReceiver)
            return false;
        if (aTask.Sender)
            aTask.Sender->Finished = true;
        return true;
    });
    fSendFinished.notify_all();
}

void TKyEventLoop::Post(TKyReceiverId aReceiver, std::function<void()> aTask)
{
    {
        std::lock_guard lock(fMutex);
        if (!fLiveReceivers.contains(aReceiver))
            return;
        fQueue.push_back({aReceiver, std::move(aTask), nullptr});
    }
    fQueued.notify_one();
}

bool TKyEventLoop::Send(TKyReceiverId aReceiver, std::function<void()> aTask)
{
    if (IsMainThread()) {
        {
            std::lock_guard lock(fMutex);
            if (!fLiveReceivers.contains(aReceiver))
                return false;
        }
        aTask();
        return true;
    }
    TSendState state;
    std::unique_lock lock(fMutex);
    if (!fLiveReceivers.contains(aReceiver))
        return false;
    fQueue.push_back({aReceiver, std::move(aTask), &state});
    fQueued.notify_one();
    fSendFinished.wait(lock, [&] {
        return state.Finished;
    });
    return state.Ran;
}

int TKyEventLoop::ProcessEvents(std::chrono::milliseconds aTimeout)
{
    std::unique_lock lock(fMutex);
    fQueued.wait_for(lock, aTimeout, [&] {
        return !fQueue.empty();
    });
    // Only what is queued now: work that queues more work must not keep this call from returning.
    std::size_t budget = fQueue.size();
    int ran = 0;
    while (budget-- > 0 && !fQueue.empty()) {
        TTask task = std::move(fQueue.front());
        fQueue.pop_front();
        lock.unlock();
        task.Work();
        ++ran;
        lock.lock();
        if (task.Sender) {
            task.Sender->Ran = true;
            task.Sender->Finished = true;
            fSendFinished.notify_all();
        }
    }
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
        ProcessEvents(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

} // namespace vexa
