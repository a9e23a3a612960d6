/*
 * Implements the list of entries it does not own. Every change to the contents or their order
 * bumps fVersion, and additions raise OnAdd when it is set. Sort either mirrors the list or hands
 * it to SortEntries. SaveToStream numbers the entries first, so each record can carry its parent's
 * serial.
 */
#include "catalogue/KyFileList.h"

#include <algorithm>

#include "catalogue/sorting/KySortEntries.h"

namespace vexa
{

void TKyFileList::AddFile(TKyFile* aFile)
{
    fItems.push_back(aFile);
    ++fVersion;
    if (OnAdd)
        OnAdd(*this);
}

void TKyFileList::AddFiles(std::span<TKyFile* const> aFiles)
{
    // With a handler, the files are added one at a time so it runs after each; without one, a
    // single insert and a single version bump.
    if (OnAdd) {
        for (TKyFile* file : aFiles)
            AddFile(file);
        return;
    }
    fItems.insert(fItems.end(), aFiles.begin(), aFiles.end());
    ++fVersion;
}

void TKyFileList::Assign(const TKyFileList& aFileList)
{
    if (&aFileList == this)
        return;
    // Copying the sort state with the items keeps a later Sort from skipping or mirroring wrongly.
    fItems = aFileList.fItems;
    ++fVersion;
    fSortType = aFileList.fSortType;
    fSortBeginSmall = aFileList.fSortBeginSmall;
}

void TKyFileList::ClearFile()
{
    fItems.clear();
    ++fVersion;
}

int TKyFileList::FindFile(const TKyFile* aFile) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), aFile);
    // Example: the third item gives 2.
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

TKyFile* TKyFileList::GetFileFromPath(std::u16string_view aPath) const
{
    if (aPath.empty())
        return nullptr;
    // Cheap test first: the last component must match the entry's own name.
    const std::u16string_view last = LastPathComponent(aPath);
    for (TKyFile* file : fItems) {
        // A root's DataName is its full path, not a last component, so roots are always compared
        // by Path.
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
    // The walk starts at the parent, so an entry is never its own lower file.
    for (const TKyFile* ancestor = aFile->Parent(); ancestor; ancestor = ancestor->Parent()) {
        if (ancestor == aBaseFile)
            return true;
    }
    return false;
}

void TKyFileList::InvertItems()
{
    std::reverse(fItems.begin(), fItems.end());
    ++fVersion;
    // Mirroring reverses the recorded direction, so Sort's shortcut stays consistent.
    fSortBeginSmall = !fSortBeginSmall;
}

void TKyFileList::ResetLargeIcon()
{
    for (TKyFile* file : fItems) {
        file->ChangeDisplay([](TKyFileDisplay& aDisplay) {
            aDisplay.LargeImageIndex = -1;
            aDisplay.LargeImageState = TImageState::isNoCheck;
        });
    }
}

void TKyFileList::SetFileIndex()
{
    for (std::size_t i = 0; i < fItems.size(); ++i)
        fItems[i]->SetListIndex(SerialAt(i, fStartIndex));
}

void TKyFileList::Sort(TKySortType aSortType, bool aBeginSmall)
{
    if (aSortType == fSortType && aBeginSmall == fSortBeginSmall)
        return;
    // A direction change alone is mirrored; stCount is always sorted again.
    if (aSortType == fSortType && aSortType != TKySortType::stCount) {
        // Only the direction differs: mirror the list, ties and folder placement included.
        InvertItems();
        return;
    }
    fSortType = aSortType;
    fSortBeginSmall = aBeginSmall;
    SortEntries(fItems, aSortType, aBeginSmall);
    ++fVersion;
}

void TKyFileList::TakeSorted(TKyFileVector&& aItems, TKySortType aSortType, bool aBeginSmall)
{
    fItems = std::move(aItems);
    SetSortState(aSortType, aBeginSmall);
    ++fVersion;
}

void TKyFileList::SaveToStream(TKyWriteStream& aStream)
{
    // The serials are set before writing, so the ListIndex of each parent in this list is current.
    SetFileIndex();
    aStream.WriteI32(Count());
    aStream.WriteI32(fStartIndex);
    for (const TKyFile* file : fItems) {
        file->SaveToStream(aStream);
        // -1 marks a root; other entries carry their parent's serial.
        aStream.WriteI32(file->Parent() ? file->Parent()->ListIndex() : -1);
    }
}

} // namespace vexa
