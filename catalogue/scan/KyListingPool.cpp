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

bool TKyListingPool::TFolderSet::Insert(std::uint64_t aDevice, std::uint64_t aInode)
{
    if (2 * (fCount + 1) > fKeys.size())
        Grow();
    const TKey key{aDevice, aInode};
    const std::size_t slot = Slot(key);
    if (fUsed[slot])
        return false;
    fKeys[slot] = key;
    fUsed[slot] = true;
    ++fCount;
    return true;
}

std::size_t TKyListingPool::TFolderSet::Slot(const TKey& aKey) const noexcept
{
    // Inodes are often dense and devices few: both are mixed so that neighbours spread over the table.
    std::uint64_t hash = aKey.Inode * 0x9E3779B97F4A7C15ull ^ aKey.Device * 0xC2B2AE3D27D4EB4Full;
    hash ^= hash >> 29;
    const std::size_t mask = fKeys.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        if (!fUsed[slot] || (fKeys[slot].Device == aKey.Device && fKeys[slot].Inode == aKey.Inode))
            return slot;
    }
}

void TKyListingPool::TFolderSet::Grow()
{
    std::vector<TKey> keys(std::max<std::size_t>(64, 2 * fKeys.size()));
    std::vector<bool> used(keys.size());
    std::swap(keys, fKeys);
    std::swap(used, fUsed);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!used[i])
            continue;
        const std::size_t slot = Slot(keys[i]);
        fKeys[slot] = keys[i];
        fUsed[slot] = true;
    }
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
    return job;
}

TKyListingPool::TJob*
TKyListingPool::Request(std::string aPath, std::size_t aLimit, std::uint64_t aDevice, std::uint64_t aInode)
{
    TJob* job = nullptr;
    {
        std::lock_guard lock(fMutex);
        if (!fEntered.Insert(aDevice, aInode))
            return nullptr;
        job = NewJob(std::move(aPath), aLimit, nullptr, aDevice, aInode);
        fQueued.push_back(job);
        if (fLastSearchFolder)
            fLastSearchFolder->NextSibling = job;
        fLastSearchFolder = job;
        if (!fNextToExpand)
            fNextToExpand = job;
    }
    fChanged.notify_one();
    return job;
}

void TKyListingPool::Expand(TJob& aJob)
{
    aJob.Expanded = true;
    aJob.ChildJobs.assign(aJob.Entries.size(), nullptr);
    // The sub-folders take their folders in the order of the listing, the order in which the scan meets them.
    // A folder already entered, here or elsewhere (an ancestor reached through a link, a folder two links lead
    // to), is recorded but not entered again.
    TJob* previous = nullptr;
    for (std::size_t i = 0; i < aJob.Entries.size(); ++i) {
        const TKyDirEntry& entry = aJob.Entries[i];
        if ((entry.Attr & kAttrDirectory) == 0 || !fEntered.Insert(entry.Device, entry.Inode))
            continue;
        std::string path = aJob.Path;
        if (path.empty() || path.back() != '/')
            path.push_back('/');
        path.append(entry.Name);
        TJob* job = NewJob(std::move(path), fChildLimit, &aJob, entry.Device, entry.Inode);
        (previous ? previous->NextSibling : aJob.FirstChild) = job;
        previous = job;
        aJob.ChildJobs[i] = job;
    }
    // Queued last to first, so that the first sub-folder, which the scan enters first, is listed first.
    for (std::size_t i = aJob.ChildJobs.size(); i-- > 0;) {
        if (aJob.ChildJobs[i])
            fQueued.push_back(aJob.ChildJobs[i]);
    }
}

void TKyListingPool::ExpandInOrder(const TJob* aNeeded)
{
    while (fNextToExpand && fNextToExpand->State == TJob::TState::Done
           && (fNextToExpand == aNeeded || fEntriesAhead <= EntriesAhead)) {
        const TJob* job = fNextToExpand;
        Expand(*fNextToExpand);
        // The next job in the scan's order: the first sub-folder, else the next folder of the nearest listing
        // that has one.
        fNextToExpand = job->FirstChild;
        for (; !fNextToExpand && job; job = job->Parent)
            fNextToExpand = job->NextSibling;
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
    fEntriesAhead -= aJob->Entries.size();
    if (!aJob->Expanded) {
        // Every job before this one in the scan's order was taken, and so expanded: this one's turn has come.
        ExpandInOrder(aJob);
        if (!fQueued.empty())
            fChanged.notify_all();
    }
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
    ExpandInOrder(nullptr);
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
