#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/KyFileSystem.h"

namespace vexa
{

// Lists folders ahead of the scan on helper threads. The scan still records entries in its own depth-first
// order; the pool only makes the listings (the system calls) of folders it will reach soon run in parallel.
class TKyListingPool final
{
public:
    // One folder to list; owned by the pool until the scan takes its result.
    struct TJob {
        std::string Path;
        std::size_t Limit; // the most entries to report
        std::vector<TKyDirEntry> Entries;
        bool Listed = false; // the listing succeeded
        enum class TState { Queued, Running, Done } State = TState::Queued;
    };

    // aThreads helper threads; with 0 every listing runs on the caller's thread when it is needed.
    TKyListingPool(TKyFileSystem& aFileSystem, unsigned aThreads, const std::atomic<bool>& aEscape);
    ~TKyListingPool(); // stops and joins the helpers
    TKyListingPool(const TKyListingPool&) = delete;
    TKyListingPool& operator=(const TKyListingPool&) = delete;

    // Queues a listing; the one given last is listed first, so a caller queues siblings last to first.
    TJob* Request(std::string aPath, std::size_t aLimit);
    // The finished job, listed by the caller itself when no helper has started it yet; while a helper lists it,
    // the caller lists other queued folders. False when the folder could not be listed. The job is released on
    // return: aEntries receives its entries.
    bool Take(TJob* aJob, std::vector<TKyDirEntry>& aEntries);

    // Helper threads worth starting on this machine.
    static unsigned DefaultThreads();

private:
    void Work(std::stop_token aStop);
    // Lists a job taken off the queue, with aLock (held on entry and on return) released meanwhile.
    void RunUnlocked(TJob& aJob, std::unique_lock<std::mutex>& aLock);

    TKyFileSystem& fFileSystem;
    const std::atomic<bool>& fEscape;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<TJob> fJobs; // every job of the scan; a taken job keeps only its empty shell
    std::vector<TJob*> fQueued; // jobs no one has started, listed from the back
    bool fStopping = false;
    std::vector<std::jthread> fThreads;
};

} // namespace vexa
