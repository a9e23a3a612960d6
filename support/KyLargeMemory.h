#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace vexa
{

// Memory for the large arrays of a catalogue (its entries and texts, the file it was read from, its search index,
// the records of a sort), in the system's huge pages where it has them. A catalogue of ten million entries would
// otherwise fault in its two gigabytes four kilobytes at a time, a fifth of a load's processor time, and a pass
// that jumps across those arrays would miss the processor's address cache at nearly every step.
//
// Blocks of kHugePageBytes or more are mapped on their own, aligned to a huge page and marked for huge pages;
// smaller ones come from the heap. A mapped block is new memory, untouched, so the first touch of each of its huge
// pages maps all of that page at once.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// aBytes of memory aligned for any object, or of kHugePageBytes for a mapped block; throws std::bad_alloc.
[[nodiscard]] void* AllocateLarge(std::size_t aBytes);
// A block from AllocateLarge, with the size it was asked for.
void FreeLarge(void* aBlock, std::size_t aBytes) noexcept;
// Gives the system back the pages of a mapped block that lie wholly past its first aUsedBytes: the first touch of a
// huge page maps all of it, so the last, partly used huge page of a block would keep its unused part resident. The
// pages read as zeros when they are touched again. Nothing for blocks from the heap.
void ReleaseUnusedLarge(void* aBlock, std::size_t aBytes, std::size_t aUsedBytes) noexcept;

// For std::unique_ptr of an array of Count objects from AllocateLarge: destroys the objects made in it, then frees it.
template<typename T>
struct TKyLargeArrayDeleter {
    std::size_t Count = 0;
    std::size_t Made = 0; // the first Made objects were constructed

    void operator()(T* aArray) const noexcept
    {
        std::destroy_n(aArray, Made);
        FreeLarge(aArray, Count * sizeof(T));
    }
};
template<typename T>
using TKyLargeArray = std::unique_ptr<T[], TKyLargeArrayDeleter<T>>;

// Room for aCount objects of type T, none made yet: the owner constructs them in order from the first and counts
// them in the deleter's Made.
template<typename T>
TKyLargeArray<T> MakeLargeRoom(std::size_t aCount)
{
    if (aCount > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    return TKyLargeArray<T>(static_cast<T*>(AllocateLarge(aCount * sizeof(T))), {aCount, 0});
}

// aCount bytes, characters or other trivial objects, left unset so that the pages stay untouched until written.
template<typename T>
TKyLargeArray<T> MakeLargeArray(std::size_t aCount)
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    return MakeLargeRoom<T>(aCount);
}

// A standard allocator for vectors that grow to millions of items: blocks from the size at which the heap would
// map them on its own (see PreferHeapForLargeBlocks) are mapped in huge pages instead; smaller ones come from the
// heap, which hands a sort or a search the blocks the one before freed, their pages already in place.
inline constexpr std::size_t kLargeVectorMappedFrom = std::size_t(32) << 20;
template<typename T>
struct TKyLargeAllocator {
    using value_type = T;

    TKyLargeAllocator() noexcept = default;
    template<typename U>
    TKyLargeAllocator(const TKyLargeAllocator<U>&) noexcept // NOLINT(google-explicit-constructor)
    {
    }

    T* allocate(std::size_t aCount)
    {
        if (aCount > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = aCount * sizeof(T);
        return static_cast<T*>(bytes >= kLargeVectorMappedFrom ? AllocateLarge(bytes) : ::operator new(bytes));
    }
    void deallocate(T* aItems, std::size_t aCount) noexcept
    {
        const std::size_t bytes = aCount * sizeof(T);
        if (bytes >= kLargeVectorMappedFrom)
            FreeLarge(aItems, bytes);
        else
            ::operator delete(aItems);
    }

    template<typename U>
    bool operator==(const TKyLargeAllocator<U>&) const noexcept
    {
        return true;
    }
};
template<typename T>
using TKyLargeVector = std::vector<T, TKyLargeAllocator<T>>;

} // namespace vexa
