#include "catalogue/KyTextSort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "catalogue/KyParallelSort.h"
#include "catalogue/KySortCompare.h"

namespace vexa
{

namespace
{

// Texts are sorted by the bytes of packed windows of seven folded units, most significant byte first (a radix
// sort), in records that stay in the cache; a text is read again only when a whole window ties, to load the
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
constexpr int kKeyBytes = 16;
constexpr int kFolderByte = 1; // the byte of High holding the folder bit
constexpr int kFirstUnitByte = 2;
constexpr std::uint64_t kFileBit = std::uint64_t(1) << 48;
constexpr std::uint64_t kHighUnits = kFileBit - 1;
constexpr std::size_t kDeepestWindow = 4096; // past this offset, texts are compared whole
constexpr std::size_t kSmallRange = 48; // ranges up to this long are sorted by comparing keys

std::uint64_t FoldedUnit(std::u16string_view aText, std::size_t aIndex)
{
    if (aIndex >= aText.size())
        return 0;
    const char16_t unit = aText[aIndex];
    return unit >= u'a' && unit <= u'z' ? unit - 32 : unit;
}

unsigned KeyByte(const TTextKey& aKey, int aByte)
{
    return aByte < 8 ? static_cast<unsigned>(aKey.High >> (56 - 8 * aByte)) & 0xFF
                     : static_cast<unsigned>(aKey.Low >> (56 - 8 * (aByte - 8))) & 0xFF;
}

class TTextRadixSorter
{
public:
    TTextRadixSorter(const std::vector<TKyFile*>& aItems,
                     const std::vector<std::u16string_view>& aTexts,
                     TTextOrder aOrder)
        : fItems(aItems)
        , fTexts(aTexts)
        , fOrder(aOrder)
    {
    }

    // The order as indices into the items; empty when a text holds U+0000.
    std::vector<std::uint32_t> Sort()
    {
        const std::size_t count = fItems.size();
        // Paths all begin with their search folder: windows start where the texts first differ.
        const std::size_t start = fOrder.FoldersFirst ? 0 : CommonPrefix(0, count, 0);
        fKeys.resize(count);
        fScratch.resize(count);
        const auto fill = [&](std::size_t aBegin, std::size_t aEnd) {
            for (std::size_t i = aBegin; i < aEnd; ++i) {
                fKeys[i].Index = static_cast<std::uint32_t>(i);
                fKeys[i].Tie = fOrder.Tie == TTextTie::ByRank ? fItems[i]->NameRank() : 0;
                Fill(fKeys[i], start);
            }
        };
        std::vector<TRange> tasks;
        const TRange all{0, count, start == 0 && fOrder.FoldersFirst ? kFolderByte : kFirstUnitByte, start};
        if (UseTwoThreads(count)) {
            {
                std::jthread second(fill, count / 2, count);
                fill(0, count / 2);
            }
            // The large ranges are split here; the ranges they leave are shared out to two threads.
            fGrain = count / 16;
            SortRange(all, &tasks);
            std::sort(tasks.begin(), tasks.end(), [](const TRange& a, const TRange& b) {
                return a.End - a.Begin > b.End - b.Begin;
            });
            std::atomic<std::size_t> next = 0;
            const auto work = [&] {
                for (std::size_t i = next++; i < tasks.size(); i = next++)
                    SortRange(tasks[i], nullptr);
            };
            std::jthread second(work);
            work();
        } else {
            fill(0, count);
            SortRange(all, nullptr);
        }
        if (fZeroUnit)
            return {};
        std::vector<std::uint32_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = fKeys[i].Index;
        return order;
    }

private:
    // Keys [Begin, End) agree on the bytes before Digit of their windows, which start at Offset.
    struct TRange {
        std::size_t Begin;
        std::size_t End;
        int Digit;
        std::size_t Offset;
    };

    void Fill(TTextKey& aKey, std::size_t aOffset)
    {
        const std::u16string_view text = fTexts[aKey.Index];
        std::uint64_t high = aOffset == 0 && fOrder.FoldersFirst && !fItems[aKey.Index]->IsFolder() ? 1 : 0;
        std::uint64_t units[kWindowUnits];
        bool zero = false;
        for (std::size_t i = 0; i < kWindowUnits; ++i) {
            units[i] = FoldedUnit(text, aOffset + i);
            zero |= units[i] == 0 && aOffset + i < text.size();
        }
        if (zero)
            fZeroUnit = true;
        for (std::size_t i = 0; i < 3; ++i)
            high = (high << 16) | units[i];
        std::uint64_t low = 0;
        for (std::size_t i = 3; i < kWindowUnits; ++i)
            low = (low << 16) | units[i];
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
            const std::u16string_view text = fTexts[IndexAt(k)];
            std::size_t same = aFrom;
            const std::size_t limit = std::min(common, std::max(text.size(), aFrom));
            while (same < limit && FoldedUnit(text, same) == FoldedUnit(first, same))
                ++same;
            common = same;
        }
        return common;
    }

    // Before the keys exist, the items in their own order.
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

    // Keys whose windows at aOffset are filled, compared whole: windows, then what follows them, then the tie.
    void SortSmall(std::size_t aBegin, std::size_t aEnd, std::size_t aOffset)
    {
        const std::size_t next = aOffset + kWindowUnits;
        std::sort(fKeys.begin() + aBegin, fKeys.begin() + aEnd, [&](const TTextKey& a, const TTextKey& b) {
            if (a.High != b.High)
                return a.High < b.High;
            if (a.Low != b.Low)
                return a.Low < b.Low;
            const std::u16string_view textA = fTexts[a.Index];
            const std::u16string_view textB = fTexts[b.Index];
            if (textA.size() > next || textB.size() > next) {
                const int order =
                    CompareText(textA.substr(std::min(next, textA.size())), textB.substr(std::min(next, textB.size())));
                if (order != 0)
                    return fOrder.BeginSmall ? order < 0 : order > 0;
            }
            return TieLess(a, b);
        });
    }

    void SortRange(TRange aRange, std::vector<TRange>* aDefer)
    {
        std::array<std::size_t, 257> starts;
        std::array<std::size_t, 256> counts;
        for (;;) {
            const std::size_t begin = aRange.Begin;
            const std::size_t end = aRange.End;
            if (end - begin < 2)
                return;
            if (aDefer && end - begin <= fGrain) {
                aDefer->push_back(aRange);
                return;
            }
            if (end - begin <= kSmallRange || aRange.Offset >= kDeepestWindow) {
                SortSmall(begin, end, aRange.Offset);
                return;
            }
            if (aRange.Digit == kKeyBytes) {
                // The whole window ties. Texts that end inside it (it holds padding) are equal and need only their
                // ties settled; others load the next window, skipping what the range has in common (entries of one
                // folder share its whole path).
                if (fTexts[fKeys[begin].Index].size() < aRange.Offset + kWindowUnits) {
                    if (fOrder.Tie != TTextTie::Free) {
                        std::sort(fKeys.begin() + begin,
                                  fKeys.begin() + end,
                                  [&](const TTextKey& a, const TTextKey& b) {
                                      return TieLess(a, b);
                                  });
                    }
                    return;
                }
                const std::size_t offset = CommonPrefix(begin, end, aRange.Offset + kWindowUnits);
                for (std::size_t k = begin; k < end; ++k)
                    Fill(fKeys[k], offset);
                aRange = {begin, end, kFirstUnitByte, offset};
                continue;
            }
            counts.fill(0);
            for (std::size_t k = begin; k < end; ++k)
                ++counts[KeyByte(fKeys[k], aRange.Digit)];
            if (counts[KeyByte(fKeys[begin], aRange.Digit)] == end - begin) {
                ++aRange.Digit;
                continue;
            }
            starts[0] = begin;
            for (std::size_t b = 0; b < 256; ++b)
                starts[b + 1] = starts[b] + counts[b];
            std::array<std::size_t, 256> next;
            std::copy(starts.begin(), starts.end() - 1, next.begin());
            for (std::size_t k = begin; k < end; ++k)
                fScratch[next[KeyByte(fKeys[k], aRange.Digit)]++] = fKeys[k];
            std::copy(fScratch.begin() + begin, fScratch.begin() + end, fKeys.begin() + begin);
            // The largest bucket is sorted by this loop, the others by calls that each get at most half the
            // range, so the calls nest only as deep as the range can be halved.
            std::size_t largest = 0;
            for (std::size_t b = 1; b < 256; ++b) {
                if (counts[b] > counts[largest])
                    largest = b;
            }
            for (std::size_t b = 0; b < 256; ++b) {
                if (b != largest && counts[b] > 1)
                    SortRange({starts[b], starts[b + 1], aRange.Digit + 1, aRange.Offset}, aDefer);
            }
            aRange = {starts[largest], starts[largest + 1], aRange.Digit + 1, aRange.Offset};
        }
    }

    const std::vector<TKyFile*>& fItems;
    const std::vector<std::u16string_view>& fTexts;
    TTextOrder fOrder;
    std::vector<TTextKey> fKeys;
    std::vector<TTextKey> fScratch;
    std::size_t fGrain = 0; // ranges up to this long are left to the two threads
    std::atomic<bool> fZeroUnit = false;
};

// The plain comparison the keys stand for, for texts the keys cannot hold.
void SortByComparison(std::vector<TKyFile*>& aItems, const std::vector<std::u16string_view>& aTexts, TTextOrder aOrder)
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
    std::vector<TKyFile*> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = aItems[order[i]];
    aItems.swap(sorted);
}

} // namespace

void SortByTexts(std::vector<TKyFile*>& aItems, const std::vector<std::u16string_view>& aTexts, TTextOrder aOrder)
{
    const std::vector<std::uint32_t> order = TTextRadixSorter(aItems, aTexts, aOrder).Sort();
    if (order.size() != aItems.size()) {
        SortByComparison(aItems, aTexts, aOrder);
        return;
    }
    std::vector<TKyFile*> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = aItems[order[i]];
    aItems.swap(sorted);
}

} // namespace vexa
