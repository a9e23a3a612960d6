#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace vexa
{

// How many items a second thread pays off from, by job: below these, starting and joining it costs more than it
// saves. Each was measured on its own loop; they differ with the work an item takes.
inline constexpr std::size_t kParallelFrom = std::size_t(1) << 15; // sorting entries or their keys
inline constexpr std::size_t kParallelFileEntriesFrom = std::size_t(1) << 14; // entries read or written in a file
inline constexpr std::size_t kParallelMarksFrom = std::size_t(1) << 16; // entries a search marks
inline constexpr std::size_t kParallelCollectFrom = std::size_t(1) << 17; // marked entries collected in an order

// Whether aCount items are worth a second thread, given the threshold of the job.
inline bool UseTwoThreads(std::size_t aCount, std::size_t aFrom = kParallelFrom)
{
    return aCount >= aFrom && std::thread::hardware_concurrency() >= 2;
}

// Runs aWork(aBegin, aEnd) over [0, aCount): large counts in two halves, one on a second thread.
template<typename Work>
void RunInHalves(std::size_t aCount, Work aWork)
{
    if (!UseTwoThreads(aCount)) {
        aWork(std::size_t(0), aCount);
        return;
    }
    std::jthread second(aWork, aCount / 2, aCount);
    aWork(std::size_t(0), aCount / 2);
}

// std::sort, on two threads for large inputs: each half is sorted on its own core, then the halves are merged.
template<typename Items, typename Less>
void ParallelSort(Items& aItems, Less aLess)
{
    if (!UseTwoThreads(aItems.size())) {
        std::sort(aItems.begin(), aItems.end(), aLess);
        return;
    }
    const auto middle = aItems.begin() + static_cast<std::ptrdiff_t>(aItems.size() / 2);
    {
        std::jthread firstHalf([&] {
            std::sort(aItems.begin(), middle, aLess);
        });
        std::sort(middle, aItems.end(), aLess);
    }
    std::inplace_merge(aItems.begin(), middle, aItems.end(), aLess);
}

// Runs aSortRange(range, defer) over aAll, a range of aCount records, for a most-significant-first sort: on two
// threads for large inputs, where the first call splits the large ranges alone and defers to aDefer the ranges of
// at most aGrain records it leaves, and both threads then share those out, largest first.
template<typename TRange, typename SortRange>
void SortInSharedRanges(TRange aAll, std::size_t aCount, std::size_t& aGrain, SortRange aSortRange)
{
    if (!UseTwoThreads(aCount)) {
        aSortRange(aAll, nullptr);
        return;
    }
    std::vector<TRange> tasks;
    aGrain = aCount / 16;
    aSortRange(aAll, &tasks);
    std::sort(tasks.begin(), tasks.end(), [](const TRange& a, const TRange& b) {
        return a.End - a.Begin > b.End - b.Begin;
    });
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < tasks.size(); i = next++)
            aSortRange(tasks[i], nullptr);
    };
    std::jthread second(work);
    work();
}

} // namespace vexa
