#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/KyContentHash.h"

namespace vexa::testing
{
namespace
{

// Sizes about the edges of words, stripes and blocks, and of enough blocks for two threads.
const std::size_t kSizes[] =
    {0, 1, 7, 8, 31, 33, kContentBlock - 1, kContentBlock, kContentBlock + 1, 9 * kContentBlock + 5};

std::vector<std::uint8_t> RandomBytes(std::size_t aSize)
{
    std::mt19937 random(static_cast<unsigned>(aSize));
    std::vector<std::uint8_t> bytes(aSize);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// A file hashed as it is written, in pieces of any size, has the hash of its bytes read whole.
TEST(ContentHashTest, PiecesOfAnySizeHashAsTheWhole)
{
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> bytes = RandomBytes(size);
        const std::uint64_t whole = ContentHash(bytes);
        for (const std::size_t piece : {std::size_t(1) << 22, kContentBlock, std::size_t(4099), std::size_t(3)}) {
            if (piece == 3 && size > 2 * kContentBlock)
                continue; // byte by byte is slow and proves nothing more
            TKyContentHasher hasher;
            for (std::size_t at = 0; at < size; at += piece)
                hasher.Add(std::span(bytes).subspan(at, std::min(piece, size - at)));
            EXPECT_EQ(hasher.Value(), whole) << piece;
        }
    }
}

// One byte changed anywhere, or the bytes cut short or made longer by a zero, gives another hash.
TEST(ContentHashTest, AnyChangeGivesAnotherHash)
{
    for (const std::size_t size : kSizes) {
        if (size == 0)
            continue;
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes = RandomBytes(size);
        const std::uint64_t original = ContentHash(bytes);
        for (const std::size_t at : {std::size_t(0), size / 2, size - 1}) {
            bytes[at] ^= 0x20;
            EXPECT_NE(ContentHash(bytes), original) << at;
            bytes[at] ^= 0x20;
        }
        EXPECT_NE(ContentHash(std::span(bytes).first(size - 1)), original);
        bytes.push_back(0);
        EXPECT_NE(ContentHash(bytes), original);
    }
}

} // namespace
} // namespace vexa::testing
