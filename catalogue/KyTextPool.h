#pragma once

#include <cstddef>
#include <memory>
#include <vector>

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
    // Takes over aOther's texts, which then live as long as this pool's; aOther is left empty.
    void Adopt(TKyTextPool&& aOther);

private:
    static constexpr std::size_t kBlockUnits = std::size_t(1) << 16;

    std::vector<std::unique_ptr<char16_t[]>> fBlocks;
    std::size_t fUsedInLastBlock = kBlockUnits; // a new pool starts a block on first use
};

} // namespace vexa
