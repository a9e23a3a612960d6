/*
 * Hashes bytes block by block: BlockHash mixes one block of at most kContentBlock bytes, Combine
 * folds the block hashes in order into one value, and Finish mixes in the total length.
 * ContentHash, the ContentBlockHash and ContentHashOfBlocks pair, and TKyContentHasher all run
 * these steps over blocks starting at multiples of kContentBlock, so for the same bytes they give
 * the same value. ContentHash may split the blocks between two threads; TKyContentHasher buffers a
 * block that a piece ends inside.
 */
#include "support/KyContentHash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

namespace vexa
{

namespace
{

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

// One mixing step: the word is multiplied in, then the sum is rotated and multiplied. Combine uses
// it too, so the result depends on the order of the block hashes.
std::uint64_t Round(std::uint64_t aAcc, std::uint64_t aWord)
{
    return std::rotl(aAcc + aWord * kPrime2, 31) * kPrime1;
}

// Final mixing: the shifts fold high bits into low ones between the multiplications.
std::uint64_t Avalanche(std::uint64_t aHash)
{
    aHash ^= aHash >> 33;
    aHash *= kPrime2;
    aHash ^= aHash >> 29;
    aHash *= kPrime3;
    return aHash ^ (aHash >> 32);
}

std::uint64_t WordAt(const std::uint8_t* aBytes)
{
    std::uint64_t word;
    // memcpy reads the eight bytes at any alignment.
    std::memcpy(&word, aBytes, sizeof word);
    return word;
}

// One block (kContentBlock bytes, or fewer for the last): four lanes over its 32-byte stripes, then its tail.
std::uint64_t BlockHash(const std::uint8_t* aBytes, std::size_t aSize)
{
    std::uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    std::size_t at = 0;
    // Example: a 45-byte block gives one 32-byte stripe through the four lanes, one 8-byte word in
    // the loop below, then five single bytes.
    for (; at + 32 <= aSize; at += 32) {
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = Round(lanes[lane], WordAt(aBytes + at + 8 * lane));
    }
    // aSize is added here, so the block's length enters the hash.
    std::uint64_t hash =
        std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18) + aSize;
    for (; at + 8 <= aSize; at += 8)
        hash = std::rotl(hash ^ Round(0, WordAt(aBytes + at)), 27) * kPrime1 + kPrime3;
    for (; at < aSize; ++at)
        hash = std::rotl(hash ^ (aBytes[at] * kPrime3), 11) * kPrime1;
    return Avalanche(hash);
}

std::uint64_t Combine(std::uint64_t aCombined, std::uint64_t aBlockHash)
{
    return Round(aCombined, aBlockHash);
}

std::uint64_t Finish(std::uint64_t aCombined, std::uint64_t aTotalSize)
{
    return Avalanche(aCombined ^ (aTotalSize * kPrime3));
}

} // namespace

std::uint64_t ContentBlockHash(std::span<const std::uint8_t> aBlock)
{
    return BlockHash(aBlock.data(), aBlock.size());
}

std::uint64_t ContentHashOfBlocks(std::span<const std::uint64_t> aBlockHashes, std::uint64_t aTotalSize)
{
    std::uint64_t combined = 0;
    for (const std::uint64_t hash : aBlockHashes)
        combined = Combine(combined, hash);
    return Finish(combined, aTotalSize);
}

std::uint64_t ContentHash(std::span<const std::uint8_t> aBytes)
{
    // The count is rounded up: 2.5 MiB gives three blocks, the last of 0.5 MiB. Empty input gives
    // no blocks and hashes to Finish(0, 0).
    const std::size_t blocks = (aBytes.size() + kContentBlock - 1) / kContentBlock;
    std::vector<std::uint64_t> hashes(blocks);
    const auto hashBlocks = [&](std::size_t aFirst, std::size_t aLast) {
        for (std::size_t b = aFirst; b < aLast; ++b) {
            const std::size_t begin = b * kContentBlock;
            hashes[b] = BlockHash(aBytes.data() + begin, std::min(kContentBlock, aBytes.size() - begin));
        }
    };
    // This path runs only for eight or more blocks and at least two hardware threads. The second
    // thread takes the upper half, for example blocks 4 to 8 of 9, and each thread writes its own
    // elements of hashes.
    if (blocks >= 8 && std::thread::hardware_concurrency() >= 2) {
        std::jthread second(hashBlocks, blocks / 2, blocks);
        // second is joined when it leaves this scope, before the hashes are combined.
        hashBlocks(0, blocks / 2);
    } else {
        hashBlocks(0, blocks);
    }
    return ContentHashOfBlocks(hashes, aBytes.size());
}

void TKyContentHasher::Add(std::span<const std::uint8_t> aBytes)
{
    while (!aBytes.empty()) {
        // Bytes are hashed directly only when no block is being buffered, so block boundaries stay
        // at multiples of kContentBlock from the start of the input.
        if (fPartial.empty() && aBytes.size() >= kContentBlock) {
            // Whole blocks straight from the caller's bytes.
            fCombined = Combine(fCombined, BlockHash(aBytes.data(), kContentBlock));
            ++fBlocks;
            aBytes = aBytes.subspan(kContentBlock);
            continue;
        }
        // Example: pieces of 1.5 MiB then 0.5 MiB. The first block is hashed directly and the
        // remaining 0.5 MiB buffered; the second piece then completes that block and hashes it.
        const std::size_t taken = std::min(kContentBlock - fPartial.size(), aBytes.size());
        fPartial.insert(fPartial.end(), aBytes.begin(), aBytes.begin() + static_cast<std::ptrdiff_t>(taken));
        aBytes = aBytes.subspan(taken);
        if (fPartial.size() == kContentBlock) {
            fCombined = Combine(fCombined, BlockHash(fPartial.data(), kContentBlock));
            ++fBlocks;
            fPartial.clear();
        }
    }
}

std::uint64_t TKyContentHasher::Value() const
{
    std::uint64_t combined = fCombined;
    // The partial block is hashed on a copy of the state and stays buffered, so more bytes can
    // still be added after Value.
    if (!fPartial.empty())
        combined = Combine(combined, BlockHash(fPartial.data(), fPartial.size()));
    return Finish(combined, fBlocks * kContentBlock + fPartial.size());
}

} // namespace vexa
