#include "catalogue/KyFileList.h"

#include <algorithm>
#include <string>

#include "catalogue/KySortCompare.h"

namespace vexa {

namespace {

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
    std::sort(keyed.begin(), keyed.end(), [&](const TKeyed& a, const TKeyed& b) {
        int result = aBeginSmall ? CompareText(a.Key, b.Key) : CompareText(b.Key, a.Key);
        if (result == 0)
            result = aNameReversedOnTie ? SortByNameR(a.File, b.File) : SortByName(a.File, b.File);
        return result < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        aItems[i] = keyed[i].File;
}

template<typename Compare>
void SortBy(std::vector<TKyFile*>& aItems, Compare aCompare)
{
    std::sort(aItems.begin(), aItems.end(), [&](const TKyFile* a, const TKyFile* b) { return aCompare(a, b) < 0; });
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
    switch (aSortType) {
    case TKySortType::stNone:
        break;
    case TKySortType::stName:
        SortBy(fItems, up ? SortByName : SortByNameR);
        break;
    case TKySortType::stDate: {
        const TDateTime now = NowDateTime();
        if (up)
            SortBy(fItems, [now](const TKyFile* a, const TKyFile* b) { return SortByDate(a, b, now); });
        else
            SortBy(fItems, [now](const TKyFile* a, const TKyFile* b) { return SortByDateR(a, b, now); });
        break;
    }
    case TKySortType::stSize:
        SortBy(fItems, up ? SortBySize : SortBySizeR);
        break;
    case TKySortType::stExt:
        SortBy(fItems, up ? SortByExt : SortByExtR);
        break;
    case TKySortType::stFolder:
        SortByComputedText(fItems, up, [](const TKyFile* f) { return f->Folder(); }, false);
        break;
    case TKySortType::stCount:
        SortBy(fItems, up ? SortByCount : SortByCountR);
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
