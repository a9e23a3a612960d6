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

// The first seven folded units of a name key and the folder bit, packed so that integer order is the order
// of SortByName on those units; a shorter key pads with 0, which sorts before every unit a name can hold.
struct TNameKey {
    std::uint64_t High; // 0 for folders, 1 for files; then units 0 to 2
    std::uint64_t Low; // units 3 to 6
    TKyFile* File;
};

std::uint64_t FoldedUnit(std::u16string_view aText, std::size_t aIndex)
{
    if (aIndex >= aText.size())
        return 0;
    const char16_t unit = aText[aIndex];
    return unit >= u'a' && unit <= u'z' ? unit - 32 : unit;
}

TNameKey MakeNameKey(TKyFile* aFile)
{
    const std::u16string_view name = aFile->Name();
    std::uint64_t high = aFile->IsFolder() ? 0 : 1;
    for (std::size_t i = 0; i < 3; ++i)
        high = (high << 16) | FoldedUnit(name, i);
    std::uint64_t low = 0;
    for (std::size_t i = 3; i < 7; ++i)
        low = (low << 16) | FoldedUnit(name, i);
    return {high, low, aFile};
}

void SortByNameKeys(std::vector<TKyFile*>& aItems, bool aBeginSmall)
{
    std::vector<TNameKey> keys;
    keys.reserve(aItems.size());
    for (TKyFile* file : aItems)
        keys.push_back(MakeNameKey(file));
    constexpr std::uint64_t kFileBit = std::uint64_t(1) << 48;
    if (aBeginSmall) {
        ParallelSort(keys, [](const TNameKey& a, const TNameKey& b) {
            if (a.High != b.High)
                return a.High < b.High;
            if (a.Low != b.Low)
                return a.Low < b.Low;
            return CompareText(a.File->Name(), b.File->Name()) < 0;
        });
    } else {
        ParallelSort(keys, [](const TNameKey& a, const TNameKey& b) {
            if ((a.High & kFileBit) != (b.High & kFileBit))
                return (a.High & kFileBit) < (b.High & kFileBit); // folders first in both directions
            if (a.High != b.High)
                return a.High > b.High;
            if (a.Low != b.Low)
                return a.Low > b.Low;
            return CompareText(b.File->Name(), a.File->Name()) < 0;
        });
    }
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
