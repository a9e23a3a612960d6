#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/scan/KyFileSystem.h"

namespace vexa
{

// Lists folders ahead of the scan on helper threads. The scan still records entries in its own depth-first
// order; the pool only makes the listings (the system calls) of folders it will reach soon run in parallel.
// A folder listed is expanded at once: the listings of its sub-folders are queued, newest first, so that the
// helpers walk the tree depth first ahead of the scan rather than wait for it to enter the next folder. How
// far ahead is bounded by the entries listed and not yet taken.
class TKyListingPool final
{
public:
    // One folder to list; owned by the pool until the scan takes its result.
    struct TJob {
        std::string Path;
        std::size_t Limit; // the most entries to report
        TJob* Parent; // the listing of the folder this one was found in; null for a search folder
        std::uint64_t Device; // the folder's identity, for the guard against loops
        std::uint64_t Inode;
        std::vector<TKyDirEntry> Entries;
        std::vector<TJob*> ChildJobs; // per entry: the listing of a folder to enter, else null
        bool Listed = false; // the listing succeeded
        bool Expanded = false; // ChildJobs are made
        enum class TState { Queued, Running, Done } State = TState::Queued;
    };

    // aThreads helper threads; with 0 every listing runs on the caller's thread when it is needed. Sub-folders
    // are listed with aChildLimit.
    TKyListingPool(TKyFileSystem& aFileSystem,
                   unsigned aThreads,
                   std::size_t aChildLimit,
                   const std::atomic<bool>& aEscape);
    ~TKyListingPool(); // stops and joins the helpers
    TKyListingPool(const TKyListingPool&) = delete;
    TKyListingPool& operator=(const TKyListingPool&) = delete;

    // Queues the listing of a search folder, of at most aLimit entries.
    TJob* Request(std::string aPath, std::size_t aLimit, std::uint64_t aDevice, std::uint64_t aInode);
    // The finished job, listed by the caller itself when no helper has started it yet; while a helper lists it,
    // the caller lists other queued folders. False when the folder could not be listed. The job is released on
    // return: aEntries receives its entries and aChildJobs, per entry, the listing of each sub-folder to enter
    // (a folder that is the listed folder itself or one it lies in, reached again through a link, has none).
    bool Take(TJob* aJob, std::vector<TKyDirEntry>& aEntries, std::vector<TJob*>& aChildJobs);

    // Takes back the entries of a taken job once the scan is done with them: the next listing reuses their
    // storage, names included.
    void Recycle(std::vector<TKyDirEntry>&& aEntries);

    // Helper threads worth starting on this machine.
    static unsigned DefaultThreads();

    // Listed entries the helpers may hold ahead of the scan before they stop expanding what they list (the scan
    // then expands those folders itself when it takes them): a few megabytes. Tests set it to walk both ways.
    static inline std::size_t EntriesAhead = std::size_t(1) << 16;

private:
    void Work(std::stop_token aStop);
    // Lists a job taken off the queue, with aLock (held on entry and on return) released meanwhile.
    void RunUnlocked(TJob& aJob, std::unique_lock<std::mutex>& aLock);
    // Queues the listings of aJob's sub-folders, the last first; with the lock held.
    void Expand(TJob& aJob);
    TJob* NewJob(std::string aPath, std::size_t aLimit, TJob* aParent, std::uint64_t aDevice, std::uint64_t aInode);

    TKyFileSystem& fFileSystem;
    const std::size_t fChildLimit;
    const std::atomic<bool>& fEscape;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<TJob> fJobs; // every job of the scan; a taken job keeps only its empty shell
    std::vector<TJob*> fQueued; // jobs no one has started, listed from the back
    std::size_t fEntriesAhead = 0; // entries listed and not taken yet
    std::vector<std::vector<TKyDirEntry>> fSpare; // recycled entries for the next listings
    bool fStopping = false;
    std::vector<std::jthread> fThreads;
};

} // namespace vexa
