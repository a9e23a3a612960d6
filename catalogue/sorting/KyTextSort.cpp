#include "catalogue/sorting/KyTextSort.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "catalogue/sorting/KyRadixSort.h"
#include "catalogue/sorting/KySortCompare.h"
#include "support/KyPrefetch.h"

namespace vexa
{

namespace
{

// Texts are sorted by packed windows of seven folded units, most significant bits first (a radix sort), in
// records that stay in the cache; a text is read again only when a whole window ties, to load the
// next one. A text that ends pads its window with 0, which sorts before every unit (a text holding U+0000
// sends the sort to the comparators). Descending orders complement the units. Name orders put the folder bit
// above the first window.
struct TTextKey {
    std::uint64_t High; // the folder bit, then units 0 to 2 of the window
    std::uint64_t Low; // units 3 to 6 of the window
    std::uint32_t Index; // into the items and their texts
    std::uint32_t Tie; // the name rank, for orders whose ties fall to it
};

constexpr std::size_t kWindowUnits = 7;
constexpr std::uint64_t kFileBit = std::uint64_t(1) << 48;
constexpr std::uint64_t kHighUnits = kFileBit - 1;
constexpr std::size_t kDeepestWindow = 4096; // past this offset, texts are compared whole
constexpr std::size_t kSmallRange = 48; // ranges up to this long are sorted by comparing keys

std::uint64_t FoldedUnit(std::u16string_view aText, std::size_t aIndex)
{
    if (aIndex >= aText.size())
        return 0;
    return FoldForSort(aText[aIndex]);
}

constexpr std::size_t kAhead = kPrefetchAhead / 2; // for texts; their views and entries twice as far ahead

class TTextRadixSorter
{
public:
    // The texts come from aTable, or else from aTextOf.
    TTextRadixSorter(const TKyFileVector& aItems,
                     const std::u16string_view* aTable,
                     TEntryText aTextOf,
                     TTextOrder aOrder)
        : fItems(aItems)
        , fTextOf(aTextOf)
        , fOrder(aOrder)
    {
        if (aTable) {
            fTexts = aTable;
        } else {
            fOwnTexts.resize(aItems.size());
            fTexts = fOwnTexts.data();
        }
    }

    // The order as indices into the items; empty when a text holds U+0000.
    std::vector<std::uint32_t> Sort()
    {
        const std::size_t count = fItems.size();
        // Paths all begin with their search folder: windows start where the texts first differ.
        const std::size_t start = fTextOf || fOrder.FoldersFirst ? 0 : CommonPrefix(0, count, 0);
        fKeys.resize(count);
        fScratch.resize(count);
        RunInHalves(count, [&](std::size_t aBegin, std::size_t aEnd) {
            FillFirst(aBegin, aEnd, start);
        });
        SortInSharedRanges(TRange{0, count, start, false},
                           count,
                           fGrain,
                           [this](TRange aRange, std::vector<TRange>* aDefer) {
                               SortRange(aRange, aDefer);
                           });
        if (fZeroUnit)
            return {};
        std::vector<std::uint32_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = fKeys[i].Index;
        return order;
    }

private:
    // Keys [Begin, End), in fKeys or else in fScratch, whose texts agree before Offset, where their windows
    // start.
    struct TRange {
        std::size_t Begin;
        std::size_t End;
        std::size_t Offset;
        bool InScratch;
    };

    // The first keys, of items [aBegin, aEnd), and their texts when they come from the entries.
    void FillFirst(std::size_t aBegin, std::size_t aEnd, std::size_t aOffset)
    {
        for (std::size_t i = aBegin; i < aEnd; ++i) {
            if (i + 2 * kAhead < aEnd)
                Prefetch(fItems[i + 2 * kAhead]);
            if (i + kAhead < aEnd) {
                __builtin_prefetch(fTextOf ? fTextOf(fItems[i + kAhead]).data()
                                           : fTexts[i + kAhead].data() + std::min(aOffset, fTexts[i + kAhead].size()));
            }
            if (fTextOf)
                fOwnTexts[i] = fTextOf(fItems[i]);
            fKeys[i].Index = static_cast<std::uint32_t>(i);
            fKeys[i].Tie = fOrder.Tie == TTextTie::ByRank ? fItems[i]->NameRank() : 0;
            Fill(fKeys[i], aOffset);
        }
    }

    void Fill(TTextKey& aKey, std::size_t aOffset)
    {
        const std::u16string_view text = fTexts[aKey.Index];
        std::uint64_t units[kWindowUnits] = {};
        const std::size_t from = std::min(aOffset, text.size());
        const std::size_t length = std::min(text.size() - from, kWindowUnits);
        unsigned zero = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned unit = text[from + i];
            zero |= unit == 0;
            units[i] = FoldForSort(static_cast<char16_t>(unit));
        }
        if (zero)
            fZeroUnit = true;
        std::uint64_t high = aOffset == 0 && fOrder.FoldersFirst && !fItems[aKey.Index]->IsFolder() ? 1 : 0;
        high = (high << 48) | (units[0] << 32) | (units[1] << 16) | units[2];
        const std::uint64_t low = (units[3] << 48) | (units[4] << 32) | (units[5] << 16) | units[6];
        aKey.High = fOrder.BeginSmall ? high : high ^ kHighUnits;
        aKey.Low = fOrder.BeginSmall ? low : ~low;
    }

    // Where the texts of keys [aBegin, aEnd), equal before aFrom, first differ (folded).
    std::size_t CommonPrefix(std::size_t aBegin, std::size_t aEnd, std::size_t aFrom) const
    {
        if (aBegin == aEnd)
            return aFrom;
        const std::u16string_view first = fTexts[IndexAt(aBegin)];
        std::size_t common = std::max(first.size(), aFrom);
        for (std::size_t k = aBegin + 1; k < aEnd && common > aFrom; ++k) {
            if (k + 2 * kAhead < aEnd)
                __builtin_prefetch(&fTexts[IndexAt(k + 2 * kAhead)]);
            if (k + kAhead < aEnd)
                PrefetchText(IndexAt(k + kAhead), aFrom);
            const std::u16string_view text = fTexts[IndexAt(k)];
            std::size_t same = aFrom;
            const std::size_t limit = std::min(common, std::max(text.size(), aFrom));
            while (same < limit && FoldedUnit(text, same) == FoldedUnit(first, same))
                ++same;
            common = same;
        }
        return common;
    }

    // Before the keys are filled, the items in their own order.
    std::size_t IndexAt(std::size_t aPosition) const { return fKeys.empty() ? aPosition : fKeys[aPosition].Index; }

    bool TieLess(const TTextKey& a, const TTextKey& b) const
    {
        switch (fOrder.Tie) {
        case TTextTie::Free:
            return false;
        case TTextTie::ByRank:
            return a.Tie < b.Tie;
        case TTextTie::ByName:
            return SortByName(fItems[a.Index], fItems[b.Index]) < 0;
        case TTextTie::ByNameR:
            return SortByNameR(fItems[a.Index], fItems[b.Index]) < 0;
        }
        return false;
    }

    void PrefetchText(std::size_t aIndex, std::size_t aFrom) const
    {
        __builtin_prefetch(fTexts[aIndex].data() + std::min(aFrom, fTexts[aIndex].size()));
    }

    // Keys whose windows at aOffset are filled, compared whole: by their windows, then each run of equal windows
    // by what follows them (texts read only now, and fetched ahead) and by the tie.
    void SortSmall(std::size_t aBegin, std::size_t aEnd, std::size_t aOffset)
    {
        const auto first = fKeys.begin() + static_cast<std::ptrdiff_t>(aBegin);
        const auto last = fKeys.begin() + static_cast<std::ptrdiff_t>(aEnd);
        const auto windowLess = [](const TTextKey& a, const TTextKey& b) {
            return a.High != b.High ? a.High < b.High : a.Low < b.Low;
        };
        std::sort(first, last, windowLess);
        const std::size_t next = aOffset + kWindowUnits;
        for (auto run = first; run != last;) {
            const auto end = std::find_if(run + 1, last, [&](const TTextKey& aKey) {
                return windowLess(*run, aKey);
            });
            if (end - run > 1)
                SortEqualWindows(run, end, next);
            run = end;
        }
    }

    using TKeyIterator = TKyLargeVector<TTextKey>::iterator;

    static TWideKey WindowOf(const TTextKey& aKey) noexcept { return {aKey.High, aKey.Low}; }

    // Keys of equal windows, which end before aNext: by the texts from aNext on, then by the tie.
    void SortEqualWindows(TKeyIterator aBegin, TKeyIterator aEnd, std::size_t aNext)
    {
        if (fTexts[aBegin->Index].size() < aNext) {
            // The texts end inside the window: they are equal.
            if (fOrder.Tie != TTextTie::Free) {
                std::sort(aBegin, aEnd, [&](const TTextKey& a, const TTextKey& b) {
                    return TieLess(a, b);
                });
            }
            return;
        }
        for (auto it = aBegin; it != aEnd; ++it)
            PrefetchText(it->Index, aNext);
        std::sort(aBegin, aEnd, [&](const TTextKey& a, const TTextKey& b) {
            const std::u16string_view textA = fTexts[a.Index];
            const std::u16string_view textB = fTexts[b.Index];
            const int order =
                CompareText(textA.substr(std::min(aNext, textA.size())), textB.substr(std::min(aNext, textB.size())));
            if (order != 0)
                return fOrder.BeginSmall ? order < 0 : order > 0;
            return TieLess(a, b);
        });
    }

    // Sorts by the window bits in which the keys differ, a digit (see TRadixPass) at a time from
    // the first of them, scattering between fKeys and fScratch.
    void SortRange(TRange aRange, std::vector<TRange>* aDefer)
    {
        TRadixPass::TStarts starts;
        for (;;) {
            const std::size_t begin = aRange.Begin;
            const std::size_t end = aRange.End;
            if (aDefer && end - begin > kSmallRange && end - begin <= fGrain) {
                aDefer->push_back(aRange);
                return;
            }
            if (aRange.InScratch && end - begin <= kSmallRange)
                BackToKeys(aRange);
            if (end - begin < 2)
                return;
            if (!aRange.InScratch && (end - begin <= kSmallRange || aRange.Offset >= kDeepestWindow)) {
                SortSmall(begin, end, aRange.Offset);
                return;
            }
            const TTextKey* keys = aRange.InScratch ? fScratch.data() : fKeys.data();
            // Ranges larger than the threads' shares (split before the threads start) are passed over by two
            // threads.
            const TRadixPass pass(begin, end, aDefer && end - begin >= kParallelFrom ? 2 : 1);
            const TWideKey varying = pass.VaryingBits(keys, WindowOf);
            if (varying.High == 0 && varying.Low == 0) {
                BackToKeys(aRange);
                if (!NextWindow(aRange))
                    return;
                continue;
            }
            std::uint32_t buckets = 0;
            const std::uint32_t largest =
                pass.ScatterByFirstDifference(keys,
                                              aRange.InScratch ? fKeys.data() : fScratch.data(),
                                              WindowOf,
                                              varying,
                                              starts,
                                              buckets);
            // The largest bucket is sorted by this loop, the others by calls that each get at most half the
            // range, so the calls nest only as deep as the range can be halved.
            const bool inScratch = !aRange.InScratch;
            for (std::uint32_t b = 0; b < buckets; ++b) {
                if (b != largest && starts[b + 1] > starts[b])
                    SortRange({begin + starts[b], begin + starts[b + 1], aRange.Offset, inScratch}, aDefer);
            }
            aRange = {begin + starts[largest], begin + starts[largest + 1], aRange.Offset, inScratch};
        }
    }

    // Moves keys of aRange found in fScratch back to fKeys.
    void BackToKeys(TRange& aRange)
    {
        if (!aRange.InScratch)
            return;
        std::copy(fScratch.begin() + static_cast<std::ptrdiff_t>(aRange.Begin),
                  fScratch.begin() + static_cast<std::ptrdiff_t>(aRange.End),
                  fKeys.begin() + static_cast<std::ptrdiff_t>(aRange.Begin));
        aRange.InScratch = false;
    }

    // Keys of aRange (in fKeys) whose whole windows tie. Texts that end inside the window (it holds padding) are
    // equal and need only their ties settled; others load the next window, skipping what the range has in common
    // (entries of one folder share its whole path). Returns whether aRange needs sorting on.
    bool NextWindow(TRange& aRange)
    {
        const std::size_t begin = aRange.Begin;
        const std::size_t end = aRange.End;
        if (fTexts[fKeys[begin].Index].size() < aRange.Offset + kWindowUnits) {
            if (fOrder.Tie != TTextTie::Free) {
                std::sort(fKeys.begin() + static_cast<std::ptrdiff_t>(begin),
                          fKeys.begin() + static_cast<std::ptrdiff_t>(end),
                          [&](const TTextKey& a, const TTextKey& b) {
                              return TieLess(a, b);
                          });
            }
            return false;
        }
        const std::size_t offset = CommonPrefix(begin, end, aRange.Offset + kWindowUnits);
        for (std::size_t k = begin; k < end; ++k) {
            if (k + 2 * kAhead < end)
                __builtin_prefetch(&fTexts[fKeys[k + 2 * kAhead].Index]);
            if (k + kAhead < end)
                PrefetchText(fKeys[k + kAhead].Index, offset);
            Fill(fKeys[k], offset);
        }
        aRange.Offset = offset;
        return true;
    }

    const TKyFileVector& fItems;
    TEntryText fTextOf;
    TTextOrder fOrder;
    TKyLargeVector<std::u16string_view> fOwnTexts; // by item, when the texts come from the entries
    const std::u16string_view* fTexts = nullptr; // by item
    TKyLargeVector<TTextKey> fKeys;
    TKyLargeVector<TTextKey> fScratch;
    std::size_t fGrain = 0; // ranges up to this long are left to the two threads
    std::atomic<bool> fZeroUnit = false;
};

void Permute(TKyFileVector& aItems, const std::vector<std::uint32_t>& aOrder)
{
    TKyFileVector sorted(aOrder.size());
    for (std::size_t i = 0; i < aOrder.size(); ++i)
        sorted[i] = aItems[aOrder[i]];
    aItems.swap(sorted);
}

// The plain comparison the keys stand for, for texts the keys cannot hold.
void SortByComparison(TKyFileVector& aItems, std::span<const std::u16string_view> aTexts, TTextOrder aOrder)
{
    std::vector<std::uint32_t> order(aItems.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    ParallelSort(order, [&](std::uint32_t a, std::uint32_t b) {
        const TKyFile* itemA = aItems[a];
        const TKyFile* itemB = aItems[b];
        if (aOrder.FoldersFirst && itemA->IsFolder() != itemB->IsFolder())
            return itemA->IsFolder();
        const int text = CompareText(aTexts[a], aTexts[b]);
        if (text != 0)
            return aOrder.BeginSmall ? text < 0 : text > 0;
        switch (aOrder.Tie) {
        case TTextTie::Free:
            return false;
        case TTextTie::ByRank:
            return itemA->NameRank() < itemB->NameRank();
        case TTextTie::ByName:
            return SortByName(itemA, itemB) < 0;
        case TTextTie::ByNameR:
            return SortByNameR(itemA, itemB) < 0;
        }
        return false;
    });
    Permute(aItems, order);
}

} // namespace

void SortByTexts(TKyFileVector& aItems, TEntryText aTextOf, TTextOrder aOrder)
{
    const std::vector<std::uint32_t> order = TTextRadixSorter(aItems, nullptr, aTextOf, aOrder).Sort();
    if (order.size() != aItems.size()) {
        TKyLargeVector<std::u16string_view> texts(aItems.size());
        for (std::size_t i = 0; i < aItems.size(); ++i)
            texts[i] = aTextOf(aItems[i]);
        SortByComparison(aItems, texts, aOrder);
        return;
    }
    Permute(aItems, order);
}

void SortByTexts(TKyFileVector& aItems, std::span<const std::u16string_view> aTexts, TTextOrder aOrder)
{
    const std::vector<std::uint32_t> order = TTextRadixSorter(aItems, aTexts.data(), nullptr, aOrder).Sort();
    if (order.size() != aItems.size()) {
        SortByComparison(aItems, aTexts, aOrder);
        return;
    }
    Permute(aItems, order);
}

} // namespace vexa
