#include "catalogue/sorting/KySortCompare.h"

#include <cmath>
#include <limits>

namespace vexa
{

namespace
{

// Folders first: negative when only aItem1 is a folder, positive when only aItem2 is, else 0.
int FoldersFirst(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    if (aItem1->IsFolder() == aItem2->IsFolder())
        return 0;
    return aItem1->IsFolder() ? -1 : 1;
}

// A date as it takes part in comparisons: a damaged (NaN) date counts as the oldest, so the order stays total.
double DateKey(TDateTime aDate) noexcept
{
    return std::isnan(aDate) ? -std::numeric_limits<double>::infinity() : aDate;
}

} // namespace

int SortByName(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    if (const int folders = FoldersFirst(aItem1, aItem2))
        return folders;
    return CompareText(aItem1->Name(), aItem2->Name());
}

int SortByNameR(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    if (const int folders = FoldersFirst(aItem1, aItem2))
        return folders;
    return CompareText(aItem2->Name(), aItem1->Name());
}

// A date after aNow sits on the other side of it; a date equal to aNow counts as past, which keeps the
// order transitive (every future date ranks as older than every other date).
int SortByDate(const TKyFile* aItem1, const TKyFile* aItem2, TDateTime aNow) noexcept
{
    const double date1 = DateKey(aItem1->LastWriteTime());
    const double date2 = DateKey(aItem2->LastWriteTime());
    const bool future1 = date1 > aNow;
    const bool future2 = date2 > aNow;
    const int result = future1 != future2 ? (future1 ? -1 : 1) : DoubleDif(date1, date2);
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByDateR(const TKyFile* aItem1, const TKyFile* aItem2, TDateTime aNow) noexcept
{
    const double date1 = DateKey(aItem1->LastWriteTime());
    const double date2 = DateKey(aItem2->LastWriteTime());
    const bool future1 = date1 > aNow;
    const bool future2 = date2 > aNow;
    const int result = future1 != future2 ? (future1 ? 1 : -1) : DoubleDif(date2, date1);
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortBySize(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    if (const int folders = FoldersFirst(aItem1, aItem2))
        return folders;
    const int result = Int64Dif(aItem1->Size(), aItem2->Size());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortBySizeR(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    // Intended: folders come last in the descending size order (but first in the descending count order).
    if (const int folders = FoldersFirst(aItem1, aItem2))
        return -folders;
    const int result = Int64Dif(aItem2->Size(), aItem1->Size());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByExt(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    const int result = CompareText(aItem1->Ext(), aItem2->Ext());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByExtR(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    const int result = CompareText(aItem2->Ext(), aItem1->Ext());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByFolder(const TKyFile* aItem1, const TKyFile* aItem2)
{
    const int result = CompareText(aItem1->FolderView(), aItem2->FolderView());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByFolderR(const TKyFile* aItem1, const TKyFile* aItem2)
{
    const int result = CompareText(aItem2->FolderView(), aItem1->FolderView());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByCount(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    if (const int folders = FoldersFirst(aItem1, aItem2))
        return folders;
    const int result = Int64Dif(aItem1->SubFileCount(), aItem2->SubFileCount());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByCountR(const TKyFile* aItem1, const TKyFile* aItem2) noexcept
{
    // Intended: folders stay first in the descending count order (unlike the descending size order).
    if (const int folders = FoldersFirst(aItem1, aItem2))
        return folders;
    const int result = Int64Dif(aItem2->SubFileCount(), aItem1->SubFileCount());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByPath(const TKyFile* aItem1, const TKyFile* aItem2)
{
    const int result = CompareText(aItem1->Path(), aItem2->Path());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByPathR(const TKyFile* aItem1, const TKyFile* aItem2)
{
    const int result = CompareText(aItem2->Path(), aItem1->Path());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByRevPath(const TKyFile* aItem1, const TKyFile* aItem2)
{
    const int result = CompareText(aItem1->RevPath(), aItem2->RevPath());
    return result != 0 ? result : SortByName(aItem1, aItem2);
}

int SortByRevPathR(const TKyFile* aItem1, const TKyFile* aItem2)
{
    const int result = CompareText(aItem2->RevPath(), aItem1->RevPath());
    // Intended: ties fall to the descending name order here, where every other order falls to SortByName.
    return result != 0 ? result : SortByNameR(aItem1, aItem2);
}

} // namespace vexa
