#include "catalogue/sorting/KySortEntries.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "catalogue/sorting/KyKeyedEntries.h"
#include "catalogue/sorting/KyRadixSort.h"
#include "catalogue/sorting/KySortCompare.h"
#include "catalogue/sorting/KyTextSort.h"
#include "catalogue/sorting/KyTreeOrders.h"
#include "support/KyDateTime.h"
#include "support/KyPrefetch.h"

namespace vexa
{

namespace
{

// Sorting compares precomputed keys wherever the comparators allow it: a million entries must sort in a
// fraction of a second. Every fast path gives an order the comparator itself accepts; where the comparator
// leaves ties free, the name rank (the catalogue's name order) decides them as the name comparator would.

template<typename TextOf>
void SortByTextsOf(TKyFileVector& aItems, TextOf aTextOf, TTextOrder aOrder)
{
    TKyLargeVector<std::u16string_view> texts(aItems.size());
    RunInHalves(aItems.size(), [&](std::size_t aBegin, std::size_t aEnd) {
        for (std::size_t i = aBegin; i < aEnd; ++i)
            texts[i] = aTextOf(i);
    });
    SortByTexts(aItems, texts, aOrder);
}

// Texts computed once for a whole sort, side by side in one buffer.
class TTextTable
{
public:
    void Add(std::u16string_view aText)
    {
        fStarts.push_back(fUnits.size());
        fUnits.append(aText);
    }
    std::u16string_view operator()(std::size_t aIndex) const
    {
        const std::size_t end = aIndex + 1 < fStarts.size() ? fStarts[aIndex + 1] : fUnits.size();
        return std::u16string_view(fUnits).substr(fStarts[aIndex], end - fStarts[aIndex]);
    }

private:
    std::u16string fUnits;
    TKyLargeVector<std::size_t> fStarts;
};

// Paths built from what begins their folders' children's paths, each folder's once.
TTextTable PathTable(const TKyFileVector& aItems)
{
    std::unordered_map<const TKyFile*, std::u16string> joined; // by folder: the names down to it, joined
    const auto joinedOf = [&](const TKyFile* aFolder) -> const std::u16string& {
        auto [it, added] = joined.try_emplace(aFolder);
        if (added) {
            std::vector<const TKyFile*> chain;
            for (const TKyFile* folder = aFolder; folder; folder = folder->Parent())
                chain.push_back(folder);
            for (auto folder = chain.rbegin(); folder != chain.rend(); ++folder)
                AppendWithDelimiter(it->second, (*folder)->DataName());
        }
        return it->second;
    };
    TTextTable table;
    std::u16string path;
    for (const TKyFile* file : aItems) {
        path.clear();
        if (file->Parent())
            path.assign(joinedOf(file->Parent()));
        AppendWithDelimiter(path, file->DataName());
        if (path.size() > 1)
            path.pop_back();
        table.Add(path);
    }
    return table;
}

// Reversed paths: a file has its folder's chain; a folder its own name in front of it.
TTextTable RevPathTable(const TKyFileVector& aItems)
{
    std::unordered_map<const TKyFile*, std::u16string> chains; // by folder: what its files show
    const auto chainOf = [&](const TKyFile* aFolder) -> const std::u16string& {
        auto [it, added] = chains.try_emplace(aFolder);
        if (added) {
            const TKyFile* folder = aFolder;
            for (; folder->Parent(); folder = folder->Parent())
                AppendWithDelimiter(it->second, folder->DataName());
            it->second += LastPathComponent(folder->DataName());
        }
        return it->second;
    };
    TTextTable table;
    std::u16string text;
    for (const TKyFile* file : aItems) {
        if (!file->Parent()) {
            table.Add(file->RevPath());
            continue;
        }
        if (!file->IsFolder()) {
            table.Add(chainOf(file->Parent()));
            continue;
        }
        text.clear();
        AppendWithDelimiter(text, file->DataName());
        text.append(chainOf(file->Parent()));
        table.Add(text);
    }
    return table;
}

std::u16string_view FolderText(const TKyFile* aFile)
{
    return aFile->FolderView();
}

bool HaveNameRanks(const TKyFileVector& aItems)
{
    return std::none_of(aItems.begin(), aItems.end(), [](const TKyFile* f) {
        return f->NameRank() == kNoNameRank;
    });
}

// A double as an unsigned integer of the same order; both zeros become one value, as they compare equal.
std::uint64_t OrderedBits(double aValue)
{
    const auto bits = std::bit_cast<std::uint64_t>(aValue == 0 ? 0.0 : aValue);
    constexpr std::uint64_t kSign = std::uint64_t(1) << 63;
    return (bits & kSign) ? ~bits : bits | kSign;
}

// A group, an integer key, then the name rank, packed into 128 bits: the order of comparators whose ties fall
// to SortByName.
struct TRankedKey {
    std::uint64_t High; // the group, then the key's upper half
    std::uint64_t Low; // the key's lower half, then the rank
    TKyFile* File;
};

// aKeyOf gives the key of an entry as a TWideKey whose lowest 32 bits are left for the name rank.
template<typename KeyOf>
void SortByWideRankedKeys(TKyFileVector& aItems, KeyOf aKeyOf)
{
    TKyLargeVector<TRankedKey> keys(aItems.size());
    RunInHalves(aItems.size(), [&](std::size_t aBegin, std::size_t aEnd) {
        for (std::size_t i = aBegin; i < aEnd; ++i) {
            if (i + kPrefetchAhead < aEnd)
                Prefetch(aItems[i + kPrefetchAhead]);
            TKyFile* file = aItems[i];
            const TWideKey key = aKeyOf(file);
            keys[i] = {key.High, key.Low | file->NameRank(), file};
        }
    });
    SortByWideKeys(keys, [](const TRankedKey& aKey) {
        return TWideKey{aKey.High, aKey.Low};
    });
    for (std::size_t i = 0; i < keys.size(); ++i)
        aItems[i] = keys[i].File;
}

// aKeyOf gives {group, key} of an entry.
template<typename KeyOf>
void SortByRankedKeys(TKyFileVector& aItems, KeyOf aKeyOf)
{
    SortByWideRankedKeys(aItems, [&aKeyOf](const TKyFile* aFile) {
        const auto [group, key] = aKeyOf(aFile);
        return TWideKey{(std::uint64_t(group) << 32) | (key >> 32), key << 32};
    });
}

// A size as a wide key behind its group (aGroup set: after the entries without it), its magnitude first: whether
// it is negative, the position of its top bit, then the bits below that bit, and 32 bits left for the name rank;
// descending, all but the group turned over. Sizes spread
// over dozens of powers of two, most of them small: by their plain top bits nearly every file would fall into
// the first bucket of a pass, again and again, each pass over most of a large catalogue; by their magnitude
// the first pass spreads them.
TWideKey SizeKey(bool aGroup, std::int64_t aSize, bool aBeginSmall)
{
    const std::uint64_t nonNegative = aSize >= 0 ? 1 : 0;
    // Negative sizes, in their own order, below the others.
    const std::uint64_t magnitude = static_cast<std::uint64_t>(aSize) ^ (nonNegative ? 0 : std::uint64_t(1) << 63);
    const auto width = static_cast<std::uint64_t>(std::bit_width(magnitude)); // 0 to 63
    // The bits below the top one, from bit 62 down.
    const std::uint64_t below = width <= 1 ? 0 : (magnitude << (64 - width)) & ~(std::uint64_t(1) << 63);
    std::uint64_t high = (nonNegative << 62) | (width << 56) | (below >> 7);
    std::uint64_t low = below << 57;
    if (!aBeginSmall) {
        high ^= (std::uint64_t(1) << 63) - 1;
        low ^= ~std::uint64_t(0) << 57;
    }
    return {(std::uint64_t(aGroup ? 1 : 0) << 63) | high, low};
}

// The date order: entries after aNow first (they rank as oldest), then the rest; ascending or not within.
void SortByDateKeys(TKyFileVector& aItems, bool aBeginSmall, TDateTime aNow)
{
    SortByRankedKeys(aItems, [&](const TKyFile* aFile) {
        const double date = std::isnan(aFile->LastWriteTime()) ? -HUGE_VAL : aFile->LastWriteTime();
        const bool future = date > aNow;
        const std::uint64_t ordered = OrderedBits(date);
        return aBeginSmall ? std::pair<std::uint32_t, std::uint64_t>(future ? 0 : 1, ordered)
                           : std::pair<std::uint32_t, std::uint64_t>(future ? 1 : 0, ~ordered);
    });
}

template<typename Compare>
void SortBy(TKyFileVector& aItems, Compare aCompare)
{
    ParallelSort(aItems, [&](const TKyFile* a, const TKyFile* b) {
        return aCompare(a, b) < 0;
    });
}

// The name order from the name ranks, kept only if the comparator accepts every neighbouring pair: a rank says
// nothing of a folder bit changed since it was given.
bool SortByNameRanks(TKyFileVector& aItems, bool aBeginSmall)
{
    TKyLargeVector<TKeyedFile> keys(aItems.size());
    RunInHalves(aItems.size(), [&](std::size_t aBegin, std::size_t aEnd) {
        for (std::size_t i = aBegin; i < aEnd; ++i) {
            if (i + kPrefetchAhead < aEnd)
                Prefetch(aItems[i + kPrefetchAhead]);
            TKyFile* file = aItems[i];
            keys[i] = {NameTieKey(file, aBeginSmall), file};
        }
    });
    RadixSortByKey(keys);
    // The entries and their names are fetched ahead: in name order they lie all over memory.
    std::atomic<bool> accepted = true;
    RunInHalves(keys.size(), [&](std::size_t aBegin, std::size_t aEnd) {
        const auto compare = aBeginSmall ? SortByName : SortByNameR;
        for (std::size_t i = std::max<std::size_t>(aBegin, 1); i < aEnd && accepted; ++i) {
            if (i + kPrefetchAhead < aEnd)
                Prefetch(keys[i + kPrefetchAhead].File);
            if (i + kPrefetchAhead / 2 < aEnd)
                __builtin_prefetch(keys[i + kPrefetchAhead / 2].File->Name().data());
            if (compare(keys[i - 1].File, keys[i].File) > 0)
                accepted = false;
        }
    });
    if (!accepted)
        return false;
    for (std::size_t i = 0; i < keys.size(); ++i)
        aItems[i] = keys[i].File;
    return true;
}

// Extensions numbered by their folded text as first met. Texts of up to seven units (nearly all) are looked up
// by a packed key, without building a string.
class TExtNumbers
{
public:
    std::uint32_t Number(std::u16string_view aExt)
    {
        if (aExt.size() > kPackedUnits) {
            std::u16string folded(aExt);
            for (char16_t& unit : folded)
                unit = FoldForSort(unit);
            const auto [it, added] = fLong.try_emplace(std::move(folded), static_cast<std::uint32_t>(fTexts.size()));
            if (added)
                fTexts.push_back(aExt);
            return it->second;
        }
        std::uint64_t high = aExt.size();
        std::uint64_t low = 0;
        for (std::size_t i = 0; i < 3; ++i)
            high = (high << 16) | (i < aExt.size() ? FoldForSort(aExt[i]) : 0);
        for (std::size_t i = 3; i < kPackedUnits; ++i)
            low = (low << 16) | (i < aExt.size() ? FoldForSort(aExt[i]) : 0);
        std::size_t slot = Slot(high, low);
        for (;; slot = (slot + 1) & (fSlots.size() - 1)) {
            TSlot& entry = fSlots[slot];
            if (entry.Number == kFree)
                break;
            if (entry.High == high && entry.Low == low)
                return entry.Number;
        }
        const auto number = static_cast<std::uint32_t>(fTexts.size());
        fSlots[slot] = {high, low, number};
        fTexts.push_back(aExt);
        if (++fShort * 2 > fSlots.size())
            Grow();
        return number;
    }

    // A text of each number.
    const std::vector<std::u16string_view>& Texts() const noexcept { return fTexts; }

private:
    static constexpr std::size_t kPackedUnits = 7;
    static constexpr std::uint32_t kFree = UINT32_MAX;
    struct TSlot {
        std::uint64_t High; // the length, then units 0 to 2
        std::uint64_t Low; // units 3 to 6
        std::uint32_t Number;
    };

    std::size_t Slot(std::uint64_t aHigh, std::uint64_t aLow) const
    {
        const std::uint64_t mixed = (aHigh * 0x9E3779B97F4A7C15ull) ^ (aLow * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::size_t>((mixed ^ (mixed >> 29)) & (fSlots.size() - 1));
    }

    void Grow()
    {
        std::vector<TSlot> slots(fSlots.size() * 2, TSlot{0, 0, kFree});
        slots.swap(fSlots);
        for (const TSlot& entry : slots) {
            if (entry.Number == kFree)
                continue;
            std::size_t slot = Slot(entry.High, entry.Low);
            while (fSlots[slot].Number != kFree)
                slot = (slot + 1) & (fSlots.size() - 1);
            fSlots[slot] = entry;
        }
    }

    std::vector<TSlot> fSlots = std::vector<TSlot>(1024, TSlot{0, 0, kFree});
    std::size_t fShort = 0;
    std::unordered_map<std::u16string, std::uint32_t> fLong; // by the folded text
    std::vector<std::u16string_view> fTexts;
};

// The extension order from ranks of the distinct extensions, ties by name rank.
void SortByExtRanks(TKyFileVector& aItems, bool aBeginSmall)
{
    TExtNumbers numbers;
    TKyLargeVector<std::uint32_t> numberOf(aItems.size());
    TKyLargeVector<TKeyedFile> keys(aItems.size());
    for (std::size_t i = 0; i < aItems.size(); ++i) {
        if (i + kPrefetchAhead < aItems.size())
            Prefetch(aItems[i + kPrefetchAhead]);
        if (i + kPrefetchAhead / 2 < aItems.size())
            __builtin_prefetch(aItems[i + kPrefetchAhead / 2]->Ext().data());
        TKyFile* file = aItems[i];
        numberOf[i] = numbers.Number(file->Ext());
        keys[i] = {file->NameRank(), file};
    }
    const std::vector<std::u16string_view>& texts = numbers.Texts();
    std::vector<std::uint32_t> byText(texts.size());
    for (std::size_t i = 0; i < byText.size(); ++i)
        byText[i] = static_cast<std::uint32_t>(i);
    // Different numbers have different texts (folded): no two compare equal.
    std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareText(texts[a], texts[b]) < 0;
    });
    std::vector<std::uint32_t> ranks(byText.size());
    for (std::size_t i = 0; i < byText.size(); ++i)
        ranks[byText[i]] = static_cast<std::uint32_t>(aBeginSmall ? i : byText.size() - 1 - i);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i].Key |= std::uint64_t(ranks[numberOf[i]]) << 32;
    SortByKeys(aItems, keys);
}

} // namespace

void SortEntries(TKyFileVector& aItems, TKySortType aSortType, bool aBeginSmall)
{
    const bool up = aBeginSmall;
    const bool ranked = aSortType != TKySortType::stNone && HaveNameRanks(aItems);
    using TGroupKey = std::pair<std::uint32_t, std::uint64_t>;
    const TTextTie nameTie = ranked ? TTextTie::ByRank : TTextTie::ByName;
    switch (aSortType) {
    case TKySortType::stNone:
        break;
    case TKySortType::stName:
        if (!ranked || !SortByNameRanks(aItems, up)) {
            SortByTexts(aItems,
                        [](const TKyFile* aFile) {
                            return aFile->Name();
                        },
                        {true, up, TTextTie::Free});
        }
        break;
    case TKySortType::stDate: {
        const TDateTime now = NowDateTime();
        if (ranked)
            SortByDateKeys(aItems, up, now);
        else if (up)
            SortBy(aItems, [now](const TKyFile* a, const TKyFile* b) {
                return SortByDate(a, b, now);
            });
        else
            SortBy(aItems, [now](const TKyFile* a, const TKyFile* b) {
                return SortByDateR(a, b, now);
            });
        break;
    }
    case TKySortType::stSize:
        if (ranked) {
            // Ascending: folders first; descending: folders last.
            SortByWideRankedKeys(aItems, [up](const TKyFile* aFile) {
                return SizeKey(aFile->IsFolder() != up, aFile->Size(), up);
            });
        } else {
            SortBy(aItems, up ? SortBySize : SortBySizeR);
        }
        break;
    case TKySortType::stExt:
        if (ranked) {
            SortByExtRanks(aItems, up);
        } else {
            SortByTexts(aItems,
                        [](const TKyFile* aFile) {
                            return aFile->Ext();
                        },
                        {false, up, nameTie});
        }
        break;
    case TKySortType::stFolder:
        if (!ranked || !SortByFolderNames(aItems, up)) {
            SortByTexts(aItems, FolderText, {false, up, nameTie});
        }
        break;
    case TKySortType::stCount:
        if (ranked) {
            SortByRankedKeys(aItems, [up](const TKyFile* aFile) {
                const std::uint64_t count = static_cast<std::uint32_t>(aFile->SubFileCount()) ^ 0x80000000u;
                return TGroupKey(aFile->IsFolder() ? 0 : 1, up ? count : ~count);
            });
        } else {
            SortBy(aItems, up ? SortByCount : SortByCountR);
        }
        break;
    case TKySortType::stPath:
        if (!SortByPathTree(aItems, up)) {
            const TTextTable paths = PathTable(aItems);
            SortByTextsOf(aItems,
                          [&paths](std::size_t i) {
                              return paths(i);
                          },
                          {false, up, nameTie});
        }
        break;
    case TKySortType::stRevPath:
        if (!ranked || !SortByRevPathChains(aItems, up)) {
            const TTextTable revPaths = RevPathTable(aItems);
            SortByTextsOf(aItems,
                          [&revPaths](std::size_t i) {
                              return revPaths(i);
                          },
                          {false, up, up ? nameTie : TTextTie::ByNameR});
        }
        break;
    }
}

} // namespace vexa
