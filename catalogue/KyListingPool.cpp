#include "catalogue/KyListingPool.h"

#include <algorithm>

namespace vexa
{

TKyListingPool::TKyListingPool(TKyFileSystem& aFileSystem, unsigned aThreads, const std::atomic<bool>& aEscape)
    : fFileSystem(aFileSystem)
    , fEscape(aEscape)
{
    for (unsigned i = 0; i < aThreads; ++i)
        fThreads.emplace_back([this](std::stop_token aStop) {
            Work(aStop);
        });
}

TKyListingPool::~TKyListingPool()
{
    {
        std::lock_guard lock(fMutex);
        fStopping = true;
    }
    fChanged.notify_all();
    fThreads.clear(); // joins
}

unsigned TKyListingPool::DefaultThreads()
{
    // The scan thread lists too while it waits, so one helper per further core; more only add seeking.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores - 1, 3u);
}

TKyListingPool::TJob* TKyListingPool::Request(std::string aPath, std::size_t aLimit)
{
    TJob* handle = nullptr;
    {
        std::lock_guard lock(fMutex);
        handle = &fJobs.emplace_back();
        handle->Path = std::move(aPath);
        handle->Limit = aLimit;
        fQueued.push_back(handle);
    }
    fChanged.notify_one();
    return handle;
}

bool TKyListingPool::Take(TJob* aJob, std::vector<TKyDirEntry>& aEntries)
{
    std::unique_lock lock(fMutex);
    if (aJob->State == TJob::TState::Queued) {
        // Nobody has started it: list it here rather than wait.
        // The job needed next is usually the newest.
        fQueued.erase(std::find(fQueued.rbegin(), fQueued.rend(), aJob).base() - 1);
        RunUnlocked(*aJob, lock);
    }
    // A helper is listing it: rather than wait idle, list the folder queued last, which is needed soon after.
    // On two cores the scan is bound by the listings, so neither thread should sit idle while some are queued.
    while (aJob->State != TJob::TState::Done) {
        if (fQueued.empty()) {
            fChanged.wait(lock, [&] {
                return aJob->State == TJob::TState::Done || !fQueued.empty();
            });
            continue;
        }
        TJob* other = fQueued.back();
        fQueued.pop_back();
        RunUnlocked(*other, lock);
    }
    aEntries = std::move(aJob->Entries);
    aJob->Entries = {};
    aJob->Path = {};
    return aJob->Listed;
}

void TKyListingPool::RunUnlocked(TJob& aJob, std::unique_lock<std::mutex>& aLock)
{
    aJob.State = TJob::TState::Running;
    aLock.unlock();
    aJob.Listed = !fEscape.load(std::memory_order_relaxed) && fFileSystem.List(aJob.Path, aJob.Limit, aJob.Entries);
    aLock.lock();
    aJob.State = TJob::TState::Done;
    fChanged.notify_all();
}

void TKyListingPool::Work(std::stop_token aStop)
{
    std::unique_lock lock(fMutex);
    for (;;) {
        fChanged.wait(lock, [&] {
            return fStopping || aStop.stop_requested() || !fQueued.empty();
        });
        if (fStopping || aStop.stop_requested())
            return;
        TJob* job = fQueued.back();
        fQueued.pop_back();
        RunUnlocked(*job, lock);
    }
}

} // namespace vexa
