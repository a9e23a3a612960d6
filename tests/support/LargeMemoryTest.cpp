#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/KyLargeMemory.h"

namespace vexa::testing
{
namespace
{

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

std::uint8_t PatternAt(std::size_t aOffset)
{
    return static_cast<std::uint8_t>(aOffset * 131 + 7) | 1; // never 0, so that a released byte shows
}

// Blocks below, at and above the huge page size: every byte holds what was written; mapped blocks start on a
// huge page.
TEST(LargeMemoryTest, BlocksOfEverySizeHoldTheirBytes)
{
    for (const std::size_t bytes : {std::size_t(1),
                                    kPage + 3,
                                    kHugePageBytes - 1,
                                    kHugePageBytes,
                                    kHugePageBytes + 1,
                                    5 * kHugePageBytes / 2 + 123}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<std::uint8_t*>(AllocateLarge(bytes));
        if (bytes >= kHugePageBytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePageBytes, 0u);
        }
        for (std::size_t i = 0; i < bytes; ++i)
            block[i] = PatternAt(i);
        for (std::size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(block[i], PatternAt(i)) << i;
        FreeLarge(block, bytes);
    }
}

// Releasing the unused end of a block never touches a byte in use; whole pages past it read as zeros, and a heap
// block keeps everything.
TEST(LargeMemoryTest, ReleasingTheUnusedEndKeepsTheUsedBytes)
{
    for (const std::size_t bytes : {kHugePageBytes - 1, 3 * kHugePageBytes + 5}) {
        for (const std::size_t used : {std::size_t(0),
                                       std::size_t(1),
                                       kPage - 1,
                                       kPage,
                                       kPage + 1,
                                       kHugePageBytes - 1,
                                       kHugePageBytes + kPage + 1,
                                       bytes - 1,
                                       bytes}) {
            if (used > bytes)
                continue;
            SCOPED_TRACE(::testing::Message() << bytes << " bytes, " << used << " used");
            auto* block = static_cast<std::uint8_t*>(AllocateLarge(bytes));
            for (std::size_t i = 0; i < bytes; ++i)
                block[i] = PatternAt(i);
            ReleaseUnusedLarge(block, bytes, used);
            const std::size_t kept = bytes < kHugePageBytes ? bytes : (used + kPage - 1) / kPage * kPage;
            for (std::size_t i = 0; i < bytes; ++i)
                ASSERT_EQ(block[i], i < kept ? PatternAt(i) : 0) << i;
            // Released pages can be written again.
            block[bytes - 1] = 9;
            EXPECT_EQ(block[bytes - 1], 9);
            FreeLarge(block, bytes);
        }
    }
}

// A vector grown from the heap to a mapping of its own, item by item, keeps its items through every move to a
// larger block.
TEST(LargeMemoryTest, AVectorKeepsItsItemsAcrossTheSizes)
{
    TKyLargeVector<std::uint32_t> items;
    const std::size_t count = 3 * kLargeVectorMappedFrom / 2 / sizeof(std::uint32_t) + 17;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(static_cast<std::uint32_t>(i * 2654435761u));
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(items[i], static_cast<std::uint32_t>(i * 2654435761u)) << i;
    items.resize(5);
    items.shrink_to_fit();
    EXPECT_EQ(items[4], static_cast<std::uint32_t>(4 * 2654435761u));
}

// The owner of a room counts what it made there; exactly those objects are destroyed with it.
TEST(LargeMemoryTest, ARoomDestroysTheObjectsMadeInIt)
{
    struct TCounted {
        int* Destroyed;
        ~TCounted() { ++*Destroyed; }
    };
    for (const std::size_t count : {std::size_t(10), kHugePageBytes / sizeof(TCounted) + 1}) {
        int destroyed = 0;
        {
            TKyLargeArray<TCounted> room = MakeLargeRoom<TCounted>(count);
            for (std::size_t i = 0; i < count / 2; ++i)
                new (room.get() + i) TCounted{&destroyed};
            room.get_deleter().Made = count / 2;
        }
        EXPECT_EQ(destroyed, static_cast<int>(count / 2)) << count;
    }
}

} // namespace
} // namespace vexa::testing
