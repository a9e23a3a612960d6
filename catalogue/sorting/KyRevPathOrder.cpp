#include <algorithm>
#include <cstdint>
#include <vector>

#include "catalogue/sorting/KyFolderNodes.h"
#include "catalogue/sorting/KyKeyedEntries.h"
#include "catalogue/sorting/KyPathTokens.h"
#include "catalogue/sorting/KyRadixSort.h"
#include "catalogue/sorting/KyTreeOrders.h"
#include "support/KyPrefetch.h"
#include "support/KyTwoThreads.h"

namespace vexa
{

bool SortByRevPathChains(TKyFileVector& aItems, bool aBeginSmall)
{
    // A file's reversed path is its folder's chain, a folder's its own: the chain of a folder is its name and
    // '/', then its parent's chain; a root's is the last component of its path, which ends it.
    // Entries are read once: their chains, and what settles ties of equal chains: ascending, the name rank
    // (SortByName); descending, folders first, then the name rank reversed (SortByNameR).
    const std::size_t count = aItems.size();
    TFolderNodes nodes;
    TKyLargeVector<std::uint32_t> chainOf(count);
    TKyLargeVector<TKeyedFile> keyed(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kPrefetchAhead < count)
            Prefetch(aItems[k + kPrefetchAhead]);
        TKyFile* file = aItems[k];
        if (!file->Parent())
            return false;
        chainOf[k] = nodes.Add(file->IsFolder() ? file : file->Parent());
        keyed[k] = {NameTieKey(file, aBeginSmall), file};
    }
    const std::uint32_t nodeCount = nodes.Count();
    if (nodeCount >= kGoesOn)
        return false;
    std::vector<TToken> steps(nodeCount);
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        const TKyFile* folder = nodes.Files[n];
        const bool root = nodes.Parents[n] == kNoNode;
        const std::u16string_view name = root ? LastPathComponent(folder->DataName()) : folder->DataName();
        if (!IsPlainName(name))
            return false;
        steps[n] = MakeToken(name, root ? n : n | kGoesOn);
    }
    ParallelSort(steps, [](const TToken& a, const TToken& b) {
        return CompareTokens(a, b) < 0;
    });
    // Ranks of the chains' first 2^k steps, from those of the first step, doubling k each round (the
    // 2^k-th ancestor's rank carries the next 2^k steps) until the ranks are all different or every chain is
    // ranked whole.
    std::vector<std::uint32_t> ranks(nodeCount);
    std::uint32_t distinct = 0;
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        if (i > 0 && CompareTokens(steps[i - 1], steps[i]) != 0)
            ++distinct;
        ranks[steps[i].Ref & ~kGoesOn] = distinct;
    }
    distinct = nodeCount == 0 ? 0 : distinct + 1;
    std::vector<std::uint32_t> jumps = nodes.Parents;
    struct TRankKey {
        std::uint64_t Key;
        std::uint32_t Node;
    };
    std::vector<TRankKey> keys(nodeCount);
    std::vector<std::uint32_t> nextRanks(nodeCount);
    std::vector<std::uint32_t> nextJumps(nodeCount);
    while (distinct < nodeCount && std::any_of(jumps.begin(), jumps.end(), [](std::uint32_t aJump) {
               return aJump != kNoNode;
           })) {
        for (std::uint32_t n = 0; n < nodeCount; ++n) {
            const std::uint64_t rest = jumps[n] == kNoNode ? 0 : std::uint64_t(ranks[jumps[n]]) + 1;
            keys[n] = {(std::uint64_t(ranks[n]) << 32) | rest, n};
        }
        RadixSortByKey(keys);
        std::uint32_t rank = 0;
        for (std::uint32_t i = 0; i < nodeCount; ++i) {
            if (i > 0 && keys[i].Key != keys[i - 1].Key)
                ++rank;
            nextRanks[keys[i].Node] = rank;
        }
        distinct = rank + 1;
        for (std::uint32_t n = 0; n < nodeCount; ++n)
            nextJumps[n] = jumps[n] == kNoNode ? kNoNode : jumps[jumps[n]];
        ranks.swap(nextRanks);
        jumps.swap(nextJumps);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t rank = ranks[chainOf[k]];
        keyed[k].Key |= std::uint64_t(aBeginSmall ? rank : distinct - 1 - rank) << 33;
    }
    SortByKeys(aItems, keyed);
    return true;
}

} // namespace vexa
