#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "support/KyLargeMemory.h"
#include "support/KyTwoThreads.h"

namespace vexa
{

// Loops over large lists of entries wait mostly for memory: they ask for an entry this many items ahead (see
// Prefetch), and for what the entry points to half as far ahead.
inline constexpr std::size_t kPrefetchAhead = 16;

// Asks the cache for every line of *aObject, ahead of a loop reaching it; nothing for none.
template<typename T>
void Prefetch(const T* aObject)
{
    if (!aObject)
        return;
    const char* bytes = reinterpret_cast<const char*>(aObject);
    for (std::size_t offset = 0; offset < sizeof(T); offset += 64)
        __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + sizeof(T) - 1);
}

// The indices of aItems in about the order of the objects' addresses (to the kilobyte, or coarser for items
// spread very far), for reading a large list's objects, and what they point to in the same order, in a sweep
// through memory instead of in jumps: a list in date order points all over the catalogue.
template<typename Items>
TKyLargeVector<std::uint32_t> MemoryOrder(const Items& aItems)
{
    using T = std::remove_pointer_t<typename Items::value_type>;
    TKyLargeVector<std::uint32_t> order(aItems.size());
    if (aItems.size() < kParallelFrom) {
        // Small enough for the cache to hold what it reads: the items' own order.
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<std::uint32_t>(i);
        return order;
    }
    const auto address = [](const T* aItem) {
        return reinterpret_cast<std::uintptr_t>(aItem);
    };
    std::uintptr_t lowest = UINTPTR_MAX;
    std::uintptr_t highest = 0;
    for (const T* item : aItems) {
        lowest = std::min(lowest, address(item));
        highest = std::max(highest, address(item));
    }
    int shift = 10;
    while (((highest - lowest) >> shift) >= (std::uintptr_t(1) << 18))
        ++shift;
    std::vector<std::uint32_t> starts(((highest - lowest) >> shift) + 2, 0);
    for (const T* item : aItems)
        ++starts[((address(item) - lowest) >> shift) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    for (std::size_t i = 0; i < aItems.size(); ++i)
        order[starts[(address(aItems[i]) - lowest) >> shift]++] = static_cast<std::uint32_t>(i);
    return order;
}

} // namespace vexa
