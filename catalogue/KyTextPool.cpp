#include "catalogue/KyTextPool.h"

#include <iterator>
#include <utility>

namespace vexa
{

char16_t* TKyTextPool::Allocate(std::size_t aUnits)
{
    if (aUnits > kBlockUnits / 4) {
        // A long text gets a block of its own, kept before the current one so that block stays in use.
        auto own = std::make_unique_for_overwrite<char16_t[]>(aUnits);
        char16_t* text = own.get();
        fBlocks.insert(fBlocks.empty() ? fBlocks.end() : fBlocks.end() - 1, std::move(own));
        return text;
    }
    if (fUsedInLastBlock + aUnits > kBlockUnits) {
        fBlocks.push_back(std::make_unique_for_overwrite<char16_t[]>(kBlockUnits));
        fUsedInLastBlock = 0;
    }
    char16_t* text = fBlocks.back().get() + fUsedInLastBlock;
    fUsedInLastBlock += aUnits;
    return text;
}

void TKyTextPool::Adopt(TKyTextPool&& aOther)
{
    // The other blocks go before this pool's last one, which stays the block new texts are taken from.
    const auto at = fBlocks.empty() ? fBlocks.end() : fBlocks.end() - 1;
    fBlocks.insert(at, std::make_move_iterator(aOther.fBlocks.begin()), std::make_move_iterator(aOther.fBlocks.end()));
    aOther.Clear();
}

void TKyTextPool::Clear() noexcept
{
    fBlocks.clear();
    fUsedInLastBlock = kBlockUnits;
}

} // namespace vexa
