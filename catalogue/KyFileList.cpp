#include "catalogue/KyFileList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

#include "catalogue/KyParallelSort.h"

#include "catalogue/KySortCompare.h"

namespace vexa {

namespace {

// Sorting compares precomputed keys wherever the comparators allow it: a million entries must sort in a
// fraction of a second. Every fast path gives an order the comparator itself accepts; where the comparator
// leaves ties free, the name rank (the catalogue's name order) decides them as the name comparator would.

// Seven folded units of a name key from a given offset, packed so that integer order is the order of
// SortByName on those units; a key that ends pads with 0, which sorts before every unit a name can hold.
// At offset 0 the folder bit sits above the units.
struct TNameKey {
    std::uint64_t High; // units 0 to 2 of the window, and at offset 0 the folder bit (0 folder, 1 file)
    std::uint64_t Low; // units 3 to 6 of the window
    TKyFile* File;
};

constexpr std::size_t kKeyUnits = 7;

std::uint64_t FoldedUnit(std::u16string_view aText, std::size_t aIndex)
{
    if (aIndex >= aText.size())
        return 0;
    const char16_t unit = aText[aIndex];
    return unit >= u'a' && unit <= u'z' ? unit - 32 : unit;
}

void FillNameKey(TNameKey& aKey, std::size_t aOffset)
{
    const std::u16string_view name = aKey.File->Name();
    std::uint64_t high = aOffset == 0 && !aKey.File->IsFolder() ? 1 : 0;
    for (std::size_t i = 0; i < 3; ++i)
        high = (high << 16) | FoldedUnit(name, aOffset + i);
    std::uint64_t low = 0;
    for (std::size_t i = 3; i < kKeyUnits; ++i)
        low = (low << 16) | FoldedUnit(name, aOffset + i);
    aKey.High = high;
    aKey.Low = low;
}

bool SameKey(const TNameKey& a, const TNameKey& b) { return a.High == b.High && a.Low == b.Low; }

// Sorts [aBegin, aEnd), whose keys agree on the units before aOffset, by the units from aOffset on: the packed
// windows are compared first, so the texts themselves are rarely touched; runs of equal windows go one
// window deeper.
void SortNameRun(std::vector<TNameKey>::iterator aBegin, std::vector<TNameKey>::iterator aEnd, std::size_t aOffset, bool aBeginSmall)
{
    const auto byWindow = [aBeginSmall](const TNameKey& a, const TNameKey& b) {
        if (a.High != b.High)
            return aBeginSmall ? a.High < b.High : a.High > b.High;
        return aBeginSmall ? a.Low < b.Low : a.Low > b.Low;
    };
    for (auto run = aBegin; run != aEnd;) {
        const auto end = std::find_if(run + 1, aEnd, [&](const TNameKey& aKey) { return !SameKey(aKey, *run); });
        if (end - run > 1) {
            if ((run->Low & 0xFFFF) == 0 || aOffset > 4096) {
                // The keys end inside this window, so they are equal but for units the packing cannot tell
                // apart; very long keys stop going deeper too.
                std::sort(run, end, [aBeginSmall](const TNameKey& a, const TNameKey& b) {
                    return aBeginSmall ? CompareText(a.File->Name(), b.File->Name()) < 0
                                       : CompareText(b.File->Name(), a.File->Name()) < 0;
                });
            } else {
                for (auto it = run; it != end; ++it)
                    FillNameKey(*it, aOffset + kKeyUnits);
                std::sort(run, end, byWindow);
                SortNameRun(run, end, aOffset + kKeyUnits, aBeginSmall);
            }
        }
        run = end;
    }
}

void SortByNameKeys(std::vector<TKyFile*>& aItems, bool aBeginSmall)
{
    std::vector<TNameKey> keys(aItems.size());
    for (std::size_t i = 0; i < aItems.size(); ++i) {
        keys[i].File = aItems[i];
        FillNameKey(keys[i], 0);
    }
    constexpr std::uint64_t kFileBit = std::uint64_t(1) << 48;
    if (aBeginSmall) {
        ParallelSort(keys, [](const TNameKey& a, const TNameKey& b) {
            return a.High != b.High ? a.High < b.High : a.Low < b.Low;
        });
    } else {
        ParallelSort(keys, [](const TNameKey& a, const TNameKey& b) {
            if ((a.High & kFileBit) != (b.High & kFileBit))
                return (a.High & kFileBit) < (b.High & kFileBit); // folders first in both directions
            return a.High != b.High ? a.High > b.High : a.Low > b.Low;
        });
    }
    SortNameRun(keys.begin(), keys.end(), 0, aBeginSmall);
    for (std::size_t i = 0; i < keys.size(); ++i)
        aItems[i] = keys[i].File;
}

bool HaveNameRanks(const std::vector<TKyFile*>& aItems)
{
    return std::none_of(aItems.begin(), aItems.end(), [](const TKyFile* f) { return f->NameRank() == kNoNameRank; });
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

// Sorts by a text computed once per entry instead of once per comparison; the order is that of the
// comparator that computes the text itself.
template<typename KeyOf>
void SortByComputedText(std::vector<TKyFile*>& aItems, bool aBeginSmall, KeyOf aKeyOf, bool aNameReversedOnTie)
{
    struct TKeyed {
        std::u16string Key;
        TKyFile* File;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(aItems.size());
    for (TKyFile* file : aItems)
        keyed.push_back({aKeyOf(file), file});
    const bool ranked = !aNameReversedOnTie && HaveNameRanks(aItems);
    ParallelSort(keyed, [&](const TKeyed& a, const TKeyed& b) {
        int result = aBeginSmall ? CompareText(a.Key, b.Key) : CompareText(b.Key, a.Key);
        if (result == 0) {
            if (ranked)
                return a.File->NameRank() < b.File->NameRank();
            result = aNameReversedOnTie ? SortByNameR(a.File, b.File) : SortByName(a.File, b.File);
        }
        return result < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        aItems[i] = keyed[i].File;
}

template<typename Compare>
void SortBy(std::vector<TKyFile*>& aItems, Compare aCompare)
{
    ParallelSort(aItems, [&](const TKyFile* a, const TKyFile* b) { return aCompare(a, b) < 0; });
}

} // namespace

void TKyFileList::AddFile(TKyFile* aFile)
{
    fItems.push_back(aFile);
    if (OnAdd)
        OnAdd(*this);
}

void TKyFileList::Assign(const TKyFileList& aFileList)
{
    if (&aFileList == this)
        return;
    fItems = aFileList.fItems;
    fSortType = aFileList.fSortType;
    fSortBeginSmall = aFileList.fSortBeginSmall;
}

void TKyFileList::ClearFile() { fItems.clear(); }

int TKyFileList::FindFile(const TKyFile* aFile) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), aFile);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

TKyFile* TKyFileList::GetFileFromPath(std::u16string_view aPath) const
{
    if (aPath.empty())
        return nullptr;
    // Cheap test first: the last component must match the entry's own name.
    const std::u16string_view last = LastPathComponent(aPath);
    for (TKyFile* file : fItems) {
        if (file->Parent() && file->DataName() != last)
            continue;
        if (file->Path() == aPath)
            return file;
    }
    return nullptr;
}

bool TKyFileList::HasSubItem(const TKyFile* aFile, bool aFolderOnly) const
{
    return std::any_of(fItems.begin(), fItems.end(), [&](const TKyFile* file) {
        return file->Parent() == aFile && (!aFolderOnly || file->IsFolder());
    });
}

bool TKyFileList::IsLowerFile(const TKyFile* aFile, const TKyFile* aBaseFile) noexcept
{
    for (const TKyFile* ancestor = aFile->Parent(); ancestor; ancestor = ancestor->Parent()) {
        if (ancestor == aBaseFile)
            return true;
    }
    return false;
}

void TKyFileList::InvertItems()
{
    std::reverse(fItems.begin(), fItems.end());
    fSortBeginSmall = !fSortBeginSmall;
}

void TKyFileList::ResetLargeIcon()
{
    for (TKyFile* file : fItems) {
        file->SetLargeImageIndex(-1);
        file->SetLargeImageState(TImageState::isNoCheck);
    }
}

void TKyFileList::SetFileIndex()
{
    for (std::size_t i = 0; i < fItems.size(); ++i)
        fItems[i]->SetListIndex(static_cast<std::int32_t>(i) + fStartIndex);
}

void TKyFileList::Sort(TKySortType aSortType, bool aBeginSmall)
{
    if (aSortType == fSortType && aBeginSmall == fSortBeginSmall)
        return;
    if (aSortType == fSortType && aSortType != TKySortType::stCount) {
        // Only the direction differs: mirror the list, ties and folder placement included.
        InvertItems();
        return;
    }
    fSortType = aSortType;
    fSortBeginSmall = aBeginSmall;
    const bool up = aBeginSmall;
    const bool ranked = aSortType != TKySortType::stNone && aSortType != TKySortType::stName && HaveNameRanks(fItems);
    using TGroupKey = std::pair<std::uint32_t, std::uint64_t>;
    switch (aSortType) {
    case TKySortType::stNone:
        break;
    case TKySortType::stName:
        SortByNameKeys(fItems, up);
        break;
    case TKySortType::stDate: {
        const TDateTime now = NowDateTime();
        if (ranked)
            SortByDateKeys(fItems, up, now);
        else if (up)
            SortBy(fItems, [now](const TKyFile* a, const TKyFile* b) { return SortByDate(a, b, now); });
        else
            SortBy(fItems, [now](const TKyFile* a, const TKyFile* b) { return SortByDateR(a, b, now); });
        break;
    }
    case TKySortType::stSize:
        if (ranked) {
            // Ascending: folders first; descending: folders last.
            SortByRankedKeys(fItems, [up](const TKyFile* aFile) {
                const std::uint64_t size = static_cast<std::uint64_t>(aFile->Size()) ^ (std::uint64_t(1) << 63);
                return TGroupKey(aFile->IsFolder() == up ? 0 : 1, up ? size : ~size);
            });
        } else {
            SortBy(fItems, up ? SortBySize : SortBySizeR);
        }
        break;
    case TKySortType::stExt:
        SortBy(fItems, up ? SortByExt : SortByExtR);
        break;
    case TKySortType::stFolder:
        SortByComputedText(fItems, up, [](const TKyFile* f) { return f->Folder(); }, false);
        break;
    case TKySortType::stCount:
        if (ranked) {
            SortByRankedKeys(fItems, [up](const TKyFile* aFile) {
                const std::uint64_t count = static_cast<std::uint32_t>(aFile->SubFileCount()) ^ 0x80000000u;
                return TGroupKey(aFile->IsFolder() ? 0 : 1, up ? count : ~count);
            });
        } else {
            SortBy(fItems, up ? SortByCount : SortByCountR);
        }
        break;
    case TKySortType::stPath:
        SortByComputedText(fItems, up, [](const TKyFile* f) { return f->Path(); }, false);
        break;
    case TKySortType::stRevPath:
        SortByComputedText(fItems, up, [](const TKyFile* f) { return f->RevPath(); }, !up);
        break;
    }
}

void TKyFileList::SaveToStream(TKyWriteStream& aStream)
{
    SetFileIndex();
    aStream.WriteI32(Count());
    aStream.WriteI32(fStartIndex);
    for (const TKyFile* file : fItems) {
        file->SaveToStream(aStream);
        aStream.WriteI32(file->Parent() ? file->Parent()->ListIndex() : -1);
    }
}

} // namespace vexa
