#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexa
{

// A 64-bit hash of a run of bytes, to tell whether a file is still the one a cache was made from. Not for
// security: anyone who can write the cache can write anything into it. Fast enough to run over a catalogue
// file as it is read or written (many gigabytes a second): the bytes are hashed in blocks of kContentBlock,
// four words at a time, and the blocks' hashes are then combined, so that the blocks of a large file can be
// hashed on two threads and a file being written can be hashed piece by piece.
inline constexpr std::size_t kContentBlock = std::size_t(1) << 20;

// The hash of aBytes, on two threads for large inputs.
std::uint64_t ContentHash(std::span<const std::uint8_t> aBytes);
// The same in steps, for a reader that hashes each block as it arrives: the hash of one block (kContentBlock
// bytes, the last one of the input fewer), then the hash of all from their blocks' hashes, in order.
std::uint64_t ContentBlockHash(std::span<const std::uint8_t> aBlock);
std::uint64_t ContentHashOfBlocks(std::span<const std::uint64_t> aBlockHashes, std::uint64_t aTotalSize);

// The same hash of bytes that come in pieces of any size.
class TKyContentHasher final
{
public:
    void Add(std::span<const std::uint8_t> aBytes);
    // The hash of everything added so far.
    std::uint64_t Value() const;

private:
    std::uint64_t fCombined = 0;
    std::uint64_t fBlocks = 0;
    std::vector<std::uint8_t> fPartial; // the block being filled, once a piece ends inside one
};

} // namespace vexa
