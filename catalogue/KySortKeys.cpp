#include "catalogue/KySortKeys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "catalogue/KyDateTime.h"
#include "catalogue/KyParallelSort.h"
#include "catalogue/KySortCompare.h"

namespace vexa
{

namespace
{

// Sorting compares precomputed keys wherever the comparators allow it: a million entries must sort in a
// fraction of a second. Every fast path gives an order the comparator itself accepts; where the comparator
// leaves ties free, the name rank (the catalogue's name order) decides them as the name comparator would.

// Text orders compare packed windows of seven folded units, in records that stay in the cache, before they
// ever touch a text: first the whole list by its first window, then every run of equal windows by the next.
// A text that ends pads its window with 0, which sorts before every unit a name can hold (names never hold
// U+0000). Name orders put the folder bit above the first window.
struct TTextKey {
    std::uint64_t High; // units 0 to 2 of the window (and the folder bit, see above)
    std::uint64_t Low; // units 3 to 6 of the window
    std::uint32_t Index; // into the items and their texts
    std::uint32_t Tie; // the name rank, for orders whose ties fall to it
};

constexpr std::size_t kWindowUnits = 7;
constexpr std::size_t kDeepestWindow = 4096; // past this offset, texts are compared whole
constexpr std::ptrdiff_t kShortRun = 8; // runs up to this long are compared whole

std::uint64_t FoldedUnit(std::u16string_view aText, std::size_t aIndex)
{
    if (aIndex >= aText.size())
        return 0;
    const char16_t unit = aText[aIndex];
    return unit >= u'a' && unit <= u'z' ? unit - 32 : unit;
}

// How two entries with equal texts are ordered.
enum class TTie { Free, ByRank, ByName, ByNameR };

template<typename TextOf>
class TTextSorter
{
public:
    TTextSorter(const std::vector<TKyFile*>& aItems, TextOf aTextOf, bool aFoldersFirst, bool aBeginSmall, TTie aTie)
        : fItems(aItems)
        , fTextOf(aTextOf)
        , fFoldersFirst(aFoldersFirst)
        , fBeginSmall(aBeginSmall)
        , fTie(aTie)
    {
    }

    std::vector<TKyFile*> Sort()
    {
        // Paths all begin with their search folder: windows start where the texts first differ.
        const std::size_t start = fFoldersFirst ? 0 : CommonPrefix();
        std::vector<TTextKey> keys(fItems.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            keys[i].Index = static_cast<std::uint32_t>(i);
            keys[i].Tie = fTie == TTie::ByRank ? fItems[i]->NameRank() : 0;
            Fill(keys[i], start);
        }
        constexpr std::uint64_t kFileBit = std::uint64_t(1) << 48;
        const bool up = fBeginSmall;
        ParallelSort(keys, [up](const TTextKey& a, const TTextKey& b) {
            if ((a.High & kFileBit) != (b.High & kFileBit))
                return (a.High & kFileBit) < (b.High & kFileBit); // folders first in both directions
            if (a.High != b.High)
                return up ? a.High < b.High : a.High > b.High;
            return up ? a.Low < b.Low : a.Low > b.Low;
        });
        SortRuns(keys.begin(), keys.end(), start);
        std::vector<TKyFile*> sorted(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            sorted[i] = fItems[keys[i].Index];
        return sorted;
    }

private:
    using TIterator = std::vector<TTextKey>::iterator;

    // Where the texts of [aBegin, aEnd), equal before aFrom, first differ (folded).
    std::size_t CommonPrefix(TIterator aBegin, TIterator aEnd, std::size_t aFrom) const
    {
        const std::u16string_view first = fTextOf(aBegin->Index);
        std::size_t common = std::max(first.size(), aFrom);
        for (auto it = aBegin + 1; it != aEnd && common > aFrom; ++it) {
            const std::u16string_view text = fTextOf(it->Index);
            std::size_t same = aFrom;
            const std::size_t limit = std::min(common, std::max(text.size(), aFrom));
            while (same < limit && FoldedUnit(text, same) == FoldedUnit(first, same))
                ++same;
            common = same;
        }
        return common;
    }

    // The number of leading units every text shares, folded.
    std::size_t CommonPrefix() const
    {
        if (fItems.empty())
            return 0;
        const std::u16string_view first = fTextOf(0);
        std::size_t common = first.size();
        for (std::size_t i = 1; i < fItems.size() && common > 0; ++i) {
            const std::u16string_view text = fTextOf(i);
            std::size_t same = 0;
            const std::size_t limit = std::min(common, text.size());
            while (same < limit && FoldedUnit(text, same) == FoldedUnit(first, same))
                ++same;
            common = same;
        }
        return common;
    }

    void Fill(TTextKey& aKey, std::size_t aOffset) const
    {
        const std::u16string_view text = fTextOf(aKey.Index);
        std::uint64_t high = aOffset == 0 && fFoldersFirst && !fItems[aKey.Index]->IsFolder() ? 1 : 0;
        for (std::size_t i = 0; i < 3; ++i)
            high = (high << 16) | FoldedUnit(text, aOffset + i);
        std::uint64_t low = 0;
        for (std::size_t i = 3; i < kWindowUnits; ++i)
            low = (low << 16) | FoldedUnit(text, aOffset + i);
        aKey.High = high;
        aKey.Low = low;
    }

    bool TieLess(const TTextKey& a, const TTextKey& b) const
    {
        switch (fTie) {
        case TTie::Free:
            return false;
        case TTie::ByRank:
            return a.Tie < b.Tie;
        case TTie::ByName:
            return SortByName(fItems[a.Index], fItems[b.Index]) < 0;
        case TTie::ByNameR:
            return SortByNameR(fItems[a.Index], fItems[b.Index]) < 0;
        }
        return false;
    }

    // [aBegin, aEnd) is ordered by the windows before aOffset; orders each run of equal windows further.
    void SortRuns(TIterator aBegin, TIterator aEnd, std::size_t aOffset)
    {
        for (auto run = aBegin; run != aEnd;) {
            const auto end = std::find_if(run + 1, aEnd, [&](const TTextKey& aKey) {
                return aKey.High != run->High || aKey.Low != run->Low;
            });
            if (end - run > 1) {
                const bool ended = (run->Low & 0xFFFF) == 0; // the texts end in this window: they are equal
                if (ended || end - run <= kShortRun || aOffset >= kDeepestWindow) {
                    // Equal texts need only their ties settled; a short run is cheaper to compare whole.
                    std::sort(run, end, [&](const TTextKey& a, const TTextKey& b) {
                        const int order =
                            ended ? 0 : CompareText(fTextOf(a.Index).substr(aOffset), fTextOf(b.Index).substr(aOffset));
                        if (order != 0)
                            return fBeginSmall ? order < 0 : order > 0;
                        return TieLess(a, b);
                    });
                } else {
                    // Entries of one folder share its whole path: skip what the run has in common.
                    const std::size_t next = CommonPrefix(run, end, aOffset + kWindowUnits);
                    for (auto it = run; it != end; ++it)
                        Fill(*it, next);
                    const bool up = fBeginSmall;
                    std::sort(run, end, [up](const TTextKey& a, const TTextKey& b) {
                        if (a.High != b.High)
                            return up ? a.High < b.High : a.High > b.High;
                        return up ? a.Low < b.Low : a.Low > b.Low;
                    });
                    SortRuns(run, end, next);
                }
            }
            run = end;
        }
    }

    const std::vector<TKyFile*>& fItems;
    TextOf fTextOf;
    bool fFoldersFirst;
    bool fBeginSmall;
    TTie fTie;
};

template<typename TextOf>
void SortByTexts(std::vector<TKyFile*>& aItems, TextOf aTextOf, bool aFoldersFirst, bool aBeginSmall, TTie aTie)
{
    aItems = TTextSorter<TextOf>(aItems, aTextOf, aFoldersFirst, aBeginSmall, aTie).Sort();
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
    std::vector<std::size_t> fStarts;
};

// Paths built from their folders' paths, each folder's once.
TTextTable PathTable(const std::vector<TKyFile*>& aItems)
{
    std::unordered_map<const TKyFile*, std::u16string> folderPaths;
    TTextTable table;
    std::u16string path;
    for (const TKyFile* file : aItems) {
        const TKyFile* parent = file->Parent();
        if (!parent) {
            table.Add(file->Path());
            continue;
        }
        auto [it, added] = folderPaths.try_emplace(parent);
        if (added) {
            it->second = parent->Path();
            if (it->second.empty() || it->second.back() != u'/')
                it->second.push_back(u'/');
        }
        path.assign(it->second);
        path.append(file->DataName());
        table.Add(path);
    }
    return table;
}

// Reversed paths: a file has its folder's chain; a folder its own name in front of it.
TTextTable RevPathTable(const std::vector<TKyFile*>& aItems)
{
    std::unordered_map<const TKyFile*, std::u16string> chains; // by folder: what its files show
    const auto chainOf = [&](const TKyFile* aFolder) -> const std::u16string& {
        auto [it, added] = chains.try_emplace(aFolder);
        if (added) {
            if (aFolder->Parent()) {
                it->second = std::u16string(aFolder->DataName()) + u"/";
                for (const TKyFile* ancestor = aFolder->Parent(); ancestor; ancestor = ancestor->Parent()) {
                    if (!ancestor->Parent()) {
                        it->second += LastPathComponent(ancestor->DataName());
                        break;
                    }
                    it->second += ancestor->DataName();
                    it->second += u'/';
                }
            } else {
                it->second = std::u16string(LastPathComponent(aFolder->DataName()));
            }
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
        text.assign(file->DataName());
        text.push_back(u'/');
        text.append(chainOf(file->Parent()));
        table.Add(text);
    }
    return table;
}

std::u16string_view FolderText(const TKyFile* aFile)
{
    if (!aFile->Parent())
        return LastPathComponent(aFile->Name());
    if (!aFile->Parent()->Parent())
        return LastPathComponent(aFile->Parent()->DataName());
    return aFile->Parent()->DataName();
}

bool HaveNameRanks(const std::vector<TKyFile*>& aItems)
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

// A group, an integer key, then the name rank: the order of comparators whose ties fall to SortByName.
struct TRankedKey {
    std::uint32_t Group;
    std::uint32_t Rank;
    std::uint64_t Key;
    TKyFile* File;
};

// aKeyOf gives {group, key} of an entry.
template<typename KeyOf>
void SortByRankedKeys(std::vector<TKyFile*>& aItems, KeyOf aKeyOf)
{
    std::vector<TRankedKey> keys;
    keys.reserve(aItems.size());
    for (TKyFile* file : aItems) {
        const auto [group, key] = aKeyOf(file);
        keys.push_back({group, file->NameRank(), key, file});
    }
    ParallelSort(keys, [](const TRankedKey& a, const TRankedKey& b) {
        if (a.Group != b.Group)
            return a.Group < b.Group;
        return a.Key != b.Key ? a.Key < b.Key : a.Rank < b.Rank;
    });
    for (std::size_t i = 0; i < keys.size(); ++i)
        aItems[i] = keys[i].File;
}

// The date order: entries after aNow first (they rank as oldest), then the rest; ascending or not within.
void SortByDateKeys(std::vector<TKyFile*>& aItems, bool aBeginSmall, TDateTime aNow)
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
void SortBy(std::vector<TKyFile*>& aItems, Compare aCompare)
{
    ParallelSort(aItems, [&](const TKyFile* a, const TKyFile* b) {
        return aCompare(a, b) < 0;
    });
}

} // namespace

void SortEntries(std::vector<TKyFile*>& aItems, TKySortType aSortType, bool aBeginSmall)
{
    const bool up = aBeginSmall;
    const bool ranked = aSortType != TKySortType::stNone && aSortType != TKySortType::stName && HaveNameRanks(aItems);
    using TGroupKey = std::pair<std::uint32_t, std::uint64_t>;
    const TTie nameTie = ranked ? TTie::ByRank : TTie::ByName;
    switch (aSortType) {
    case TKySortType::stNone:
        break;
    case TKySortType::stName:
        SortByTexts(
            aItems,
            [&aItems](std::size_t i) {
                return aItems[i]->Name();
            },
            true,
            up,
            TTie::Free);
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
            SortByRankedKeys(aItems, [up](const TKyFile* aFile) {
                const std::uint64_t size = static_cast<std::uint64_t>(aFile->Size()) ^ (std::uint64_t(1) << 63);
                return TGroupKey(aFile->IsFolder() == up ? 0 : 1, up ? size : ~size);
            });
        } else {
            SortBy(aItems, up ? SortBySize : SortBySizeR);
        }
        break;
    case TKySortType::stExt:
        SortByTexts(
            aItems,
            [&aItems](std::size_t i) {
                return aItems[i]->Ext();
            },
            false,
            up,
            nameTie);
        break;
    case TKySortType::stFolder:
        SortByTexts(
            aItems,
            [&aItems](std::size_t i) {
                return FolderText(aItems[i]);
            },
            false,
            up,
            nameTie);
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
    case TKySortType::stPath: {
        const TTextTable paths = PathTable(aItems);
        SortByTexts(
            aItems,
            [&paths](std::size_t i) {
                return paths(i);
            },
            false,
            up,
            nameTie);
    } break;
    case TKySortType::stRevPath: {
        const TTextTable revPaths = RevPathTable(aItems);
        SortByTexts(
            aItems,
            [&revPaths](std::size_t i) {
                return revPaths(i);
            },
            false,
            up,
            up ? nameTie : TTie::ByNameR);
    } break;
    }
}

} // namespace vexa
