/*
 * Sorts entries by the text of their folder, with ties kept in name-rank order. Each parent's text
 * is taken once, from the first entry met under it. The distinct texts are ranked densely, and
 * each entry gets a key with the folder rank in the high 32 bits and its name rank in the low
 * bits, so one sort by key gives the result.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/sorting/KyFolderNodes.h"
#include "catalogue/sorting/KyKeyedEntries.h"
#include "catalogue/sorting/KyTreeOrders.h"
#include "support/KyPrefetch.h"
#include "support/KyTextOrder.h"
#include "support/KyTwoThreads.h"

namespace vexa
{

namespace
{

// Dense ranks of aCount texts in CompareText order: equal texts (folded) share a rank.
template<typename TextOf>
std::vector<std::uint32_t> RankTexts(std::size_t aCount, TextOf aTextOf, std::uint32_t& aRanks)
{
    std::vector<std::uint32_t> order(aCount);
    for (std::size_t i = 0; i < aCount; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    ParallelSort(order, [&](std::uint32_t a, std::uint32_t b) {
        return CompareText(aTextOf(a), aTextOf(b)) < 0;
    });
    std::vector<std::uint32_t> ranks(aCount);
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < aCount; ++i) {
        // Equal texts sit side by side after the sort, so only a change from the previous text
        // raises the rank; for {"b","a","c","a"} the order is 1,3,0,2 and the ranks are b=1, a=0,
        // c=2, a=0.
        if (i > 0 && CompareText(aTextOf(order[i - 1]), aTextOf(order[i])) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    // With no texts the count is 0, not rank+1.
    aRanks = aCount == 0 ? 0 : rank + 1;
    return ranks;
}

} // namespace

bool SortByFolderNames(TKyFileVector& aItems, bool aBeginSmall)
{
    // The folder text belongs to the parent (a root shows its own): the parents' texts are ranked once.
    const std::size_t count = aItems.size();
    TFolderIndex parents;
    std::vector<std::uint32_t> textOfParent;
    std::vector<std::u16string_view> texts;
    TKyLargeVector<std::uint32_t> textOf(count);
    TKyLargeVector<TKeyedFile> keyed(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kPrefetchAhead < count)
            Prefetch(aItems[k + kPrefetchAhead]);
        TKyFile* file = aItems[k];
        keyed[k] = {file->NameRank(), file};
        const TKyFile* parent = file->Parent();
        if (!parent) {
            textOf[k] = static_cast<std::uint32_t>(texts.size());
            texts.push_back(file->FolderView());
            continue;
        }
        bool added = false;
        const std::uint32_t number = parents.Insert(parent, added);
        if (added) {
            textOfParent.push_back(static_cast<std::uint32_t>(texts.size()));
            texts.push_back(file->FolderView());
        }
        // TFolderIndex numbers parents 0, 1, ... as they are first met, and textOfParent grows
        // only then, so the number indexes it directly.
        textOf[k] = textOfParent[number];
    }
    std::uint32_t distinct = 0;
    const std::vector<std::uint32_t> ranks = RankTexts(
        texts.size(),
        [&](std::uint32_t aText) {
            return texts[aText];
        },
        distinct);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t rank = ranks[textOf[k]];
        // Descending flips only the folder rank (with distinct=3, rank 0 becomes 2), so entries
        // within one folder stay in ascending name rank.
        keyed[k].Key |= std::uint64_t(aBeginSmall ? rank : distinct - 1 - rank) << 32;
    }
    SortByKeys(aItems, keyed);
    // This order cannot fail, unlike the path-tree order.
    return true;
}

} // namespace vexa
