#include "platform/KyQtDispatcher.h"

#include <algorithm>

#include <QMetaObject>
#include <QObject>

namespace vexa
{

TKyQtDispatcher::TKyQtDispatcher()
    : fMainThread(std::this_thread::get_id())
    , fContext(std::make_unique<QObject>())
{
}

TKyQtDispatcher::~TKyQtDispatcher()
{
    {
        // From here on nothing is queued, so no queued call can outlive the context.
        std::lock_guard lock(fMutex);
        fLiveReceivers.clear();
        DropTasks([](const TTask&) {
            return true;
        });
    }
    fContext.reset();
}

TKyReceiverId TKyQtDispatcher::Register()
{
    std::lock_guard lock(fMutex);
    const TKyReceiverId id = fNextReceiver++;
    fLiveReceivers.insert(id);
    return id;
}

void TKyQtDispatcher::Withdraw(TKyReceiverId aReceiver)
{
    std::lock_guard lock(fMutex);
    fLiveReceivers.erase(aReceiver);
    DropTasks([aReceiver](const TTask& aTask) {
        return aTask.Receiver == aReceiver;
    });
}

void TKyQtDispatcher::DropTasks(const std::function<bool(const TTask&)>& aWhich)
{
    std::erase_if(fQueue, [&](TTask& aTask) {
        if (!aWhich(aTask))
            return false;
        if (aTask.Sender)
            aTask.Sender->Finished = true;
        return true;
    });
    fSendFinished.notify_all();
}

void TKyQtDispatcher::Post(TKyReceiverId aReceiver, std::function<void()> aTask)
{
    std::lock_guard lock(fMutex);
    if (!fLiveReceivers.contains(aReceiver))
        return;
    Enqueue({aReceiver, std::move(aTask), nullptr});
}

bool TKyQtDispatcher::Send(TKyReceiverId aReceiver, std::function<void()> aTask)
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
    Enqueue({aReceiver, std::move(aTask), &state});
    fSendFinished.wait(lock, [&] {
        return state.Finished;
    });
    return state.Ran;
}

std::size_t TKyQtDispatcher::PendingCount()
{
    std::lock_guard lock(fMutex);
    return fQueue.size();
}

void TKyQtDispatcher::Enqueue(TTask aTask)
{
    fQueue.push_back(std::move(aTask));
    // One queued call per task: the calls run in the order they were made, each takes the oldest task left.
    QMetaObject::invokeMethod(
        fContext.get(),
        [this] {
            RunOldest();
        },
        Qt::QueuedConnection);
}

void TKyQtDispatcher::RunOldest()
{
    std::unique_lock lock(fMutex);
    if (fQueue.empty())
        return;
    TTask task = std::move(fQueue.front());
    fQueue.pop_front();
    lock.unlock();
    task.Work();
    lock.lock();
    if (task.Sender) {
        task.Sender->Ran = true;
        task.Sender->Finished = true;
        fSendFinished.notify_all();
    }
}

} // namespace vexa
