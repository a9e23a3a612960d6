#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "support/KyLargeMemory.h"

namespace vexa
{

// Texts of a catalogue's entries, packed one after another in large blocks: millions of names cost a few
// hundred allocations, and entries recorded together keep their texts together. Texts are freed with the pool.
// One thread at a time.
class TKyTextPool final
{
public:
    char16_t* Allocate(std::size_t aUnits);
    void Clear() noexcept;
    // Gives back the untouched end of the block texts are taken from (see ReleaseUnusedLarge); later texts are
    // still taken from it.
    void ReleaseUnused() noexcept;
    // Takes over aOther's texts, which then live as long as this pool's; aOther is left empty.
    void Adopt(TKyTextPool&& aOther);

private:
    // The first blocks are small, for the many small catalogues; a pool that has filled them holds the texts of
    // tens of thousands of entries and goes on in blocks of whole huge pages.
    static constexpr std::size_t kSmallBlockUnits = std::size_t(1) << 16;
    static constexpr std::size_t kSmallBlocks = 8;
    static constexpr std::size_t kLargeBlockUnits = 2 * kHugePageBytes / sizeof(char16_t);

    std::vector<TKyLargeArray<char16_t>> fBlocks;
    std::size_t fLastBlockUnits = 0;
    std::size_t fUsedInLastBlock = 0; // a new pool starts a block on first use
};

} // namespace vexa
