#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/KyLargeMemory.h"
#include "support/KyTwoThreads.h"

namespace vexa
{

// A key of 128 bits: High, then Low.
struct TWideKey {
    std::uint64_t High;
    std::uint64_t Low;
};

// The digit of aBits bits of aKey that ends at bit aLast, counted from the top of High.
inline std::uint32_t DigitOf(TWideKey aKey, int aLast, int aBits) noexcept
{
    std::uint64_t value;
    if (aLast <= 64)
        value = aKey.High >> (64 - aLast);
    else if (aLast == 2 * 64)
        value = aKey.Low;
    else
        value = (aKey.High << (aLast - 64)) | (aKey.Low >> (2 * 64 - aLast));
    return static_cast<std::uint32_t>(value) & ((std::uint32_t(1) << aBits) - 1);
}

// One pass of a most-significant-first radix sort over records [aBegin, aEnd), on aParts (1 or 2) threads, each
// over one half of the range.
class TRadixPass final
{
public:
    static constexpr int kMostDigitBits = 11;
    using TStarts = std::array<std::uint32_t, (std::size_t(1) << kMostDigitBits) + 1>;

    TRadixPass(std::size_t aBegin, std::size_t aEnd, int aParts)
        : fParts(aParts)
        , fBounds{aBegin, aParts == 2 ? aBegin + (aEnd - aBegin) / 2 : aEnd, aEnd}
    {
    }

    // The bits in which the keys aKeyOf(record) of the range differ.
    template<typename T, typename KeyOf>
    TWideKey VaryingBits(const T* aRecords, KeyOf aKeyOf) const
    {
        TWideKey all[2] = {{~std::uint64_t(0), ~std::uint64_t(0)}, {~std::uint64_t(0), ~std::uint64_t(0)}};
        TWideKey any[2] = {{0, 0}, {0, 0}};
        InParts([&](int aPart) {
            TWideKey partAll = all[aPart];
            TWideKey partAny = any[aPart];
            for (std::size_t k = fBounds[aPart]; k < fBounds[aPart + 1]; ++k) {
                const TWideKey key = aKeyOf(aRecords[k]);
                partAll.High &= key.High;
                partAny.High |= key.High;
                partAll.Low &= key.Low;
                partAny.Low |= key.Low;
            }
            all[aPart] = partAll;
            any[aPart] = partAny;
        });
        return {(all[0].High & all[1].High) ^ (any[0].High | any[1].High),
                (all[0].Low & all[1].Low) ^ (any[0].Low | any[1].Low)};
    }

    // Copies the range of aFrom to the same range of aTo, by aDigit(record) below aBuckets, in order within a
    // bucket. aStarts gets where each bucket begins, from the range's start, and one past the last; returns the
    // largest bucket.
    template<typename T, typename Digit>
    std::uint32_t Scatter(const T* aFrom, T* aTo, std::uint32_t aBuckets, Digit aDigit, TStarts& aStarts) const
    {
        using TCounts = std::array<std::uint32_t, std::size_t(1) << kMostDigitBits>;
        TCounts counts[2];
        InParts([&](int aPart) {
            TCounts& partCounts = counts[aPart];
            std::fill(partCounts.begin(), partCounts.begin() + aBuckets, 0);
            for (std::size_t k = fBounds[aPart]; k < fBounds[aPart + 1]; ++k)
                ++partCounts[aDigit(aFrom[k])];
        });
        // Bucket b of a part starts after every smaller bucket and after bucket b of the part before; the
        // counts become those starts.
        std::uint32_t largest = 0;
        std::uint32_t placed = 0;
        for (std::uint32_t b = 0; b < aBuckets; ++b) {
            aStarts[b] = placed;
            for (int p = 0; p < fParts; ++p) {
                const std::uint32_t size = counts[p][b];
                counts[p][b] = placed;
                placed += size;
            }
            if (b == 0 || placed - aStarts[b] > aStarts[largest + 1] - aStarts[largest])
                largest = b;
            aStarts[b + 1] = placed;
        }
        const std::size_t begin = fBounds[0];
        InParts([&](int aPart) {
            TCounts& next = counts[aPart];
            for (std::size_t k = fBounds[aPart]; k < fBounds[aPart + 1]; ++k)
                aTo[begin + next[aDigit(aFrom[k])]++] = aFrom[k];
        });
        return largest;
    }

    // Scatter by the digit that begins with the first bit in which the keys aKeyOf(record) differ (aVarying, from
    // VaryingBits, not all zero): eleven bits, or eight for a range of fewer than 4096 records. aBuckets gets the
    // number of buckets.
    template<typename T, typename KeyOf>
    std::uint32_t ScatterByFirstDifference(const T* aFrom,
                                           T* aTo,
                                           KeyOf aKeyOf,
                                           TWideKey aVarying,
                                           TStarts& aStarts,
                                           std::uint32_t& aBuckets) const
    {
        const int bits = fBounds[2] - fBounds[0] >= 4096 ? kMostDigitBits : 8;
        const int first = aVarying.High != 0 ? std::countl_zero(aVarying.High) : 64 + std::countl_zero(aVarying.Low);
        const int last = std::min(first + bits, 2 * 64);
        aBuckets = std::uint32_t(1) << bits;
        return Scatter(
            aFrom,
            aTo,
            aBuckets,
            [&aKeyOf, last, bits](const T& aRecord) {
                return DigitOf(aKeyOf(aRecord), last, bits);
            },
            aStarts);
    }

private:
    template<typename Work>
    void InParts(Work aWork) const
    {
        if (fParts == 2) {
            std::jthread second(aWork, 1);
            aWork(0);
        } else {
            aWork(0);
        }
    }

    int fParts;
    std::size_t fBounds[3];
};

// Sorts records by the TWideKey aKeyOf(record), stably, the most significant bits first: each range is split by
// the next bits in which its keys differ, eleven at a time (eight for short ranges), so a million keys that differ
// early are sorted in two or three passes, and a range small enough for the cache is finished there. Large inputs
// are split by two threads, each passing over one half, and the ranges they leave are shared out to both.
template<typename Records, typename KeyOf>
class TWideKeySorter final
{
    using T = typename Records::value_type;

public:
    TWideKeySorter(Records& aItems, KeyOf aKeyOf)
        : fItems(aItems)
        , fKeyOf(aKeyOf)
    {
    }

    void Sort()
    {
        const std::size_t count = fItems.size();
        if (count < 2)
            return;
        fScratch.resize(count);
        SortInSharedRanges(TRange{0, count, false}, count, fGrain, [this](TRange aRange, std::vector<TRange>* aDefer) {
            SortRange(aRange, aDefer);
        });
    }

private:
    static constexpr std::size_t kSmallRange = 32; // sorted by inserting one record after another

    // Records [Begin, End), in the items or else in the scratch buffer.
    struct TRange {
        std::size_t Begin;
        std::size_t End;
        bool InScratch;
    };

    bool Less(const T& a, const T& b) const
    {
        const TWideKey keyA = fKeyOf(a);
        const TWideKey keyB = fKeyOf(b);
        return keyA.High != keyB.High ? keyA.High < keyB.High : keyA.Low < keyB.Low;
    }

    // Records [aBegin, aEnd) of the items in order, equal keys as they came.
    void InsertionSort(std::size_t aBegin, std::size_t aEnd)
    {
        for (std::size_t i = aBegin + 1; i < aEnd; ++i) {
            T record = fItems[i];
            std::size_t j = i;
            for (; j > aBegin && Less(record, fItems[j - 1]); --j)
                fItems[j] = fItems[j - 1];
            fItems[j] = record;
        }
    }

    void BackToItems(TRange& aRange)
    {
        if (!aRange.InScratch)
            return;
        std::copy(fScratch.begin() + static_cast<std::ptrdiff_t>(aRange.Begin),
                  fScratch.begin() + static_cast<std::ptrdiff_t>(aRange.End),
                  fItems.begin() + static_cast<std::ptrdiff_t>(aRange.Begin));
        aRange.InScratch = false;
    }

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
            if (end - begin <= kSmallRange) {
                BackToItems(aRange);
                InsertionSort(begin, end);
                return;
            }
            const T* records = aRange.InScratch ? fScratch.data() : fItems.data();
            // Ranges larger than the threads' shares (split before the threads start) are passed over by two
            // threads.
            const TRadixPass pass(begin, end, aDefer && end - begin >= kParallelFrom ? 2 : 1);
            const TWideKey varying = pass.VaryingBits(records, fKeyOf);
            if (varying.High == 0 && varying.Low == 0) {
                BackToItems(aRange); // all keys equal
                return;
            }
            std::uint32_t buckets = 0;
            const std::uint32_t largest =
                pass.ScatterByFirstDifference(records,
                                              aRange.InScratch ? fItems.data() : fScratch.data(),
                                              fKeyOf,
                                              varying,
                                              starts,
                                              buckets);
            // The largest bucket is sorted by this loop, the others by calls that each get at most half the
            // range, so the calls nest only as deep as the range can be halved.
            const bool inScratch = !aRange.InScratch;
            for (std::uint32_t b = 0; b < buckets; ++b) {
                if (b != largest && starts[b + 1] > starts[b])
                    SortRange({begin + starts[b], begin + starts[b + 1], inScratch}, aDefer);
            }
            aRange = {begin + starts[largest], begin + starts[largest + 1], inScratch};
        }
    }

    Records& fItems;
    KeyOf fKeyOf;
    TKyLargeVector<T> fScratch;
    std::size_t fGrain = 0; // ranges up to this long are left to the two threads
};

template<typename Records, typename KeyOf>
void SortByWideKeys(Records& aItems, KeyOf aKeyOf)
{
    TWideKeySorter<Records, KeyOf>(aItems, aKeyOf).Sort();
}

// The same by the records' std::uint64_t field Key.
template<typename Records>
void RadixSortByKey(Records& aItems)
{
    SortByWideKeys(aItems, [](const typename Records::value_type& aItem) {
        return TWideKey{aItem.Key, 0};
    });
}

} // namespace vexa
