#include "catalogue/scan/KyListingPool.h"

#include <algorithm>

#include "catalogue/KyFileTypes.h"

namespace vexa
{

TKyListingPool::TKyListingPool(TKyFileSystem& aFileSystem,
                               unsigned aThreads,
                               std::size_t aChildLimit,
                               const std::atomic<bool>& aEscape)
    : fFileSystem(aFileSystem)
    , fChildLimit(aChildLimit)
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

TKyListingPool::TJob* TKyListingPool::NewJob(std::string aPath,
                                             std::size_t aLimit,
                                             TJob* aParent,
                                             std::uint64_t aDevice,
                                             std::uint64_t aInode)
{
    TJob* job = &fJobs.emplace_back();
    job->Path = std::move(aPath);
    job->Limit = aLimit;
    job->Parent = aParent;
    job->Device = aDevice;
    job->Inode = aInode;
    fQueued.push_back(job);
    return job;
}

TKyListingPool::TJob*
TKyListingPool::Request(std::string aPath, std::size_t aLimit, std::uint64_t aDevice, std::uint64_t aInode)
{
    TJob* job = nullptr;
    {
        std::lock_guard lock(fMutex);
        job = NewJob(std::move(aPath), aLimit, nullptr, aDevice, aInode);
    }
    fChanged.notify_one();
    return job;
}

void TKyListingPool::Expand(TJob& aJob)
{
    aJob.Expanded = true;
    aJob.ChildJobs.assign(aJob.Entries.size(), nullptr);
    // Queued last to first, so that the first sub-folder, which the scan enters first, is listed first.
    for (std::size_t i = aJob.Entries.size(); i-- > 0;) {
        const TKyDirEntry& entry = aJob.Entries[i];
        if ((entry.Attr & kAttrDirectory) == 0)
            continue;
        // A folder on the job's own chain (reached again through a link) is recorded but never entered.
        bool onOwnChain = false;
        for (const TJob* level = &aJob; level && !onOwnChain; level = level->Parent)
            onOwnChain = level->Device == entry.Device && level->Inode == entry.Inode;
        if (onOwnChain)
            continue;
        std::string path = aJob.Path;
        if (path.empty() || path.back() != '/')
            path.push_back('/');
        path.append(entry.Name);
        aJob.ChildJobs[i] = NewJob(std::move(path), fChildLimit, &aJob, entry.Device, entry.Inode);
    }
}

bool TKyListingPool::Take(TJob* aJob, std::vector<TKyDirEntry>& aEntries, std::vector<TJob*>& aChildJobs)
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
    if (!aJob->Expanded) {
        Expand(*aJob);
        if (!fQueued.empty())
            fChanged.notify_all();
    }
    fEntriesAhead -= aJob->Entries.size();
    aEntries = std::move(aJob->Entries);
    aChildJobs = std::move(aJob->ChildJobs);
    aJob->Entries = {};
    aJob->ChildJobs = {};
    aJob->Path = {};
    return aJob->Listed;
}

void TKyListingPool::Recycle(std::vector<TKyDirEntry>&& aEntries)
{
    // A few are enough: the scan hands one back for each folder it leaves, the listings take one each.
    constexpr std::size_t kMostSpare = 16;
    std::lock_guard lock(fMutex);
    if (fSpare.size() < kMostSpare)
        fSpare.push_back(std::move(aEntries));
}

void TKyListingPool::RunUnlocked(TJob& aJob, std::unique_lock<std::mutex>& aLock)
{
    aJob.State = TJob::TState::Running;
    if (!fSpare.empty()) {
        aJob.Entries = std::move(fSpare.back());
        fSpare.pop_back();
    }
    aLock.unlock();
    aJob.Listed = !fEscape.load(std::memory_order_relaxed) && fFileSystem.List(aJob.Path, aJob.Limit, aJob.Entries);
    if (!aJob.Listed)
        aJob.Entries.clear();
    aLock.lock();
    aJob.State = TJob::TState::Done;
    fEntriesAhead += aJob.Entries.size();
    if (fEntriesAhead <= EntriesAhead)
        Expand(aJob);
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
