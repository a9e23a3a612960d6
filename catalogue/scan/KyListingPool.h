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
// A folder listed is expanded soon after: the listings of its sub-folders are queued, newest first, so that the
// helpers walk the tree depth first ahead of the scan rather than wait for it to enter the next folder. How
// far ahead is bounded by the entries listed and not yet taken.
// A scan enters every folder (device and inode) once, whatever links lead to it: through the first listing, in
// the scan's order, that holds it. Listings are expanded in that order, whichever thread listed them, so the
// choice does not depend on the timing of the helpers.
class TKyListingPool final
{
public:
    // One folder to list; owned by the pool until the scan takes its result.
    struct TJob {
        std::string Path;
        std::size_t Limit; // the most entries to report
        TJob* Parent; // the listing of the folder this one was found in; null for a search folder
        TJob* FirstChild = nullptr; // the first sub-folder to enter, once expanded
        TJob* NextSibling = nullptr; // the next folder to enter after this one's tree, in the same listing
        std::uint64_t Device; // the folder's identity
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

    // Queues the listing of a search folder, of at most aLimit entries; null when the scan has already entered
    // that folder (another search folder, or one below it). Search folders are requested one after the other,
    // each once the tree of the one before it is taken whole.
    TJob* Request(std::string aPath, std::size_t aLimit, std::uint64_t aDevice, std::uint64_t aInode);
    // The finished job, listed by the caller itself when no helper has started it yet; while a helper lists it,
    // the caller lists other queued folders. False when the folder could not be listed. The job is released on
    // return: aEntries receives its entries and aChildJobs, per entry, the listing of each sub-folder to enter
    // (a folder the scan enters elsewhere, such as one this folder lies in or one reached earlier through
    // another link, has none). Jobs must be taken in the scan's depth-first order.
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
    // The folders a scan enters, by device and inode: open addressing over 16-byte keys, grown at half full.
    // Cheap beside the entries themselves, a few bytes per folder.
    class TFolderSet final
    {
    public:
        bool Insert(std::uint64_t aDevice, std::uint64_t aInode); // false when already there

    private:
        struct TKey {
            std::uint64_t Device;
            std::uint64_t Inode;
        };
        std::size_t Slot(const TKey& aKey) const noexcept; // the slot holding aKey, or the free one it would take
        void Grow();

        std::vector<TKey> fKeys;
        std::vector<bool> fUsed;
        std::size_t fCount = 0;
    };

    void Work(std::stop_token aStop);
    // Lists a job taken off the queue, with aLock (held on entry and on return) released meanwhile.
    void RunUnlocked(TJob& aJob, std::unique_lock<std::mutex>& aLock);
    // Queues the listings of aJob's sub-folders not entered yet, the last first; with the lock held.
    void Expand(TJob& aJob);
    // Expands the listed folders whose turn has come, in the scan's order. The folder aNeeded, which the scan
    // takes now, is expanded whatever the entries held ahead; the others only within that bound.
    void ExpandInOrder(const TJob* aNeeded);
    TJob* NewJob(std::string aPath, std::size_t aLimit, TJob* aParent, std::uint64_t aDevice, std::uint64_t aInode);

    TKyFileSystem& fFileSystem;
    const std::size_t fChildLimit;
    const std::atomic<bool>& fEscape;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<TJob> fJobs; // every job of the scan; a taken job keeps only its empty shell
    std::vector<TJob*> fQueued; // jobs no one has started, listed from the back
    TJob* fNextToExpand = nullptr; // the first job, in the scan's order, not expanded yet; null past the last
    TJob* fLastSearchFolder = nullptr;
    TFolderSet fEntered; // every folder given a job: the search folders and the sub-folders to enter
    std::size_t fEntriesAhead = 0; // entries listed and not taken yet
    std::vector<std::vector<TKyDirEntry>> fSpare; // recycled entries for the next listings
    bool fStopping = false;
    std::vector<std::jthread> fThreads;
};

} // namespace vexa
