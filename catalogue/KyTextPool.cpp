#include "catalogue/KyTextPool.h"

#include <iterator>
#include <utility>

namespace vexa
{

char16_t* TKyTextPool::Allocate(std::size_t aUnits)
{
    if (aUnits > kSmallBlockUnits / 4) {
        // A long text gets a block of its own, kept before the current one so that block stays in use.
        auto own = MakeLargeArray<char16_t>(aUnits);
        char16_t* text = own.get();
        fBlocks.insert(fBlocks.empty() ? fBlocks.end() : fBlocks.end() - 1, std::move(own));
        return text;
    }
    if (fUsedInLastBlock + aUnits > fLastBlockUnits) {
        fLastBlockUnits = fBlocks.size() < kSmallBlocks ? kSmallBlockUnits : kLargeBlockUnits;
        fBlocks.push_back(MakeLargeArray<char16_t>(fLastBlockUnits));
        fUsedInLastBlock = 0;
    }
    char16_t* text = fBlocks.back().get() + fUsedInLastBlock;
    fUsedInLastBlock += aUnits;
    return text;
}

void TKyTextPool::Adopt(TKyTextPool&& aOther)
{
    // The other blocks go before this pool's last one, which stays the block new texts are taken from; no text is
    // taken from the other's last block again.
    aOther.ReleaseUnused();
    const auto at = fBlocks.empty() ? fBlocks.end() : fBlocks.end() - 1;
    fBlocks.insert(at, std::make_move_iterator(aOther.fBlocks.begin()), std::make_move_iterator(aOther.fBlocks.end()));
    aOther.Clear();
}

void TKyTextPool::ReleaseUnused() noexcept
{
    if (!fBlocks.empty())
        ReleaseUnusedLarge(fBlocks.back().get(),
                           fLastBlockUnits * sizeof(char16_t),
                           fUsedInLastBlock * sizeof(char16_t));
}

void TKyTextPool::Clear() noexcept
{
    fBlocks.clear();
    fLastBlockUnits = 0;
    fUsedInLastBlock = 0;
}

} // namespace vexa
