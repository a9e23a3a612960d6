/*
 * Keeps a ring of CountLimit same-sized picture slots and records on each served entry which slot
 * holds its small or large picture. GetIcon hands out shared slots, one per folded extension and
 * one for plain folders, or asks the shell for an item's own icon, and AddBmp stores thumbnails.
 * All placing goes through AddBmpInternal, which fills unused slots in order and then walks the
 * ring from the oldest position, skipping slots with no owner. When a slot is reused, its former
 * owner goes back to isNoCheck only if it still points at that slot, so its next GetIcon asks
 * again. SetIconSize empties everything; Clear keeps the first FixedCount slots.
 */
#include "thumbnails/KyImageListIcon.h"

#include <algorithm>

#include "catalogue/KyFile.h"

namespace vexa
{

namespace
{

// Lowers only A to Z, so ".JPG" and ".jpg" share one key while units outside ASCII stay as they
// are.
char16_t FoldAscii(char16_t aUnit) noexcept
{
    return aUnit >= u'A' && aUnit <= u'Z' ? static_cast<char16_t>(aUnit - u'A' + u'a') : aUnit;
}

std::u16string FoldExt(std::u16string_view aExt)
{
    std::u16string folded(aExt);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
    return folded;
}

} // namespace

TKyImageListIcon::TKyImageListIcon(TKyShellIconProvider& aShell)
    : fShell(aShell)
{
    // This call also sizes fImages; without it fImages would stay empty and Picture would index
    // past its end.
    SetIconSize(16, 16);
}

void TKyImageListIcon::SetIconSize(std::int32_t aWidth, std::int32_t aHeight)
{
    fDefaultFolderIndex = -1;
    // Exactly 16 x 16 selects the entries' small fields; any other size, even 16 x 32, selects the
    // large ones.
    fSmallIcon = aWidth == 16 && aHeight == 16;
    // AddBmpInternal accepts only pictures of exactly the clamped size, so a requested width of -5
    // lets only zero-width pictures in.
    fWidth = std::clamp(aWidth, 0, TKyPicture::kMaxSide);
    fHeight = std::clamp(aHeight, 0, TKyPicture::kMaxSide);
    fImages.clear();
    fImages.resize(CountLimit);
    fExtIndexList.clear();
    fFileList.clear();
    fCountInternal = 0;
}

void TKyImageListIcon::Clear()
{
    // Because fFileList holds one owner per slot in order, the next placement lands at slot
    // FixedCount; the nullptr owners keep the fixed slots permanent, and the pictures in fImages
    // are not freed.
    fFileList.assign(static_cast<std::size_t>(std::clamp(FixedCount, 0, CountLimit)), nullptr);
    fExtIndexList.clear();
    fCountInternal = std::clamp(FixedCount, 0, CountLimit);
    fDefaultFolderIndex = -1;
}

const TKyPicture* TKyImageListIcon::Picture(std::int32_t aIndex) const
{
    // Checked against CountLimit, the size of fImages, so a slot in range returns whatever picture
    // it holds now, or nullptr if none was placed since SetIconSize.
    if (aIndex < 0 || aIndex >= CountLimit)
        return nullptr;
    return fImages[static_cast<std::size_t>(aIndex)].get();
}

const TKyFile* TKyImageListIcon::SlotOwner(std::int32_t aIndex) const
{
    // fFileList only grows as slots are placed, so a slot not reached yet answers nullptr like a
    // permanent one.
    if (aIndex < 0 || static_cast<std::size_t>(aIndex) >= fFileList.size())
        return nullptr;
    return fFileList[static_cast<std::size_t>(aIndex)];
}

void TKyImageListIcon::SetEntry(TKyFile& aFile, std::int32_t aIndex, TImageState aState) const
{
    if (fSmallIcon) {
        aFile.SetSmallImageIndex(aIndex);
        aFile.SetSmallImageState(aState);
    } else {
        aFile.SetLargeImageIndex(aIndex);
        aFile.SetLargeImageState(aState);
    }
}

TKyPicture TKyImageListIcon::EmptyPicture() const
{
    // Transparent black: around an icon, and where no icon was found, the list's background shows.
    return TKyPicture(fWidth, fHeight);
}

std::int32_t TKyImageListIcon::AddBmpInternal(const TKyPicture& aBmp, TKyFile* aFile, TImageState aState)
{
    // A wrong size returns before any counter moves, so the ring order is unaffected.
    if (aBmp.Width() != fWidth || aBmp.Height() != fHeight)
        return -1;
    std::int32_t slot = 0;
    // Until the ring is full, slots are handed out in order and the owner, possibly nullptr, is
    // appended, so the fFileList index equals the slot.
    if (fCountInternal < CountLimit) {
        slot = fCountInternal;
        ++fCountInternal;
        fFileList.push_back(aFile);
    } else {
        // One turn of the ring at most: a list whose slots are all permanent has nothing to reuse.
        std::int32_t count = fCountInternal;
        std::int32_t turns = 0;
        slot = count % CountLimit;
        // With fCountInternal 4800, slot 0 permanent and slot 1 per-entry, the loop moves count to
        // 4801 and takes slot 1.
        while (!fFileList[static_cast<std::size_t>(slot)]) {
            if (++turns >= CountLimit)
                return -1;
            ++count;
            slot = count % CountLimit;
        }
        // The counter stays below INT32_MAX by moving it back a whole number of rings; the slot order is kept.
        fCountInternal = count + 1 >= 2 * CountLimit ? count + 1 - CountLimit : count + 1;
        TKyFile*& owner = fFileList[static_cast<std::size_t>(slot)];
        // An entry that moved to a newer slot since keeps it.
        const std::int32_t ownerIndex = owner ? (fSmallIcon ? owner->SmallImageIndex() : owner->LargeImageIndex()) : -1;
        // Setting the slot to -1 with isNoCheck makes the next GetIcon for that entry ask for a
        // picture again.
        if (owner && ownerIndex == slot)
            SetEntry(*owner, -1, TImageState::isNoCheck);
        owner = aFile;
    }
    // The picture is copied into a fresh allocation, which frees whatever the slot held.
    fImages[static_cast<std::size_t>(slot)] = std::make_unique<TKyPicture>(aBmp);
    if (aFile)
        SetEntry(*aFile, slot, aState);
    return slot;
}

std::int32_t TKyImageListIcon::FindExt(std::u16string_view aExt) const
{
    // fExtIndexList is kept sorted by folded key, so a binary search finds the slot.
    const std::u16string key = FoldExt(aExt);
    const auto found = std::lower_bound(fExtIndexList.begin(),
                                        fExtIndexList.end(),
                                        key,
                                        [](const auto& aItem, const std::u16string& aKey) {
                                            return aItem.first < aKey;
                                        });
    return found != fExtIndexList.end() && found->first == key ? found->second : -1;
}

std::int32_t TKyImageListIcon::GetIconFromExt(std::u16string_view aExt)
{
    // The shell draws into a blank picture of the list's size, so a failed look-up still yields a
    // transparent picture that passes the size check.
    TKyPicture picture = EmptyPicture();
    fShell.GetShellIconFromExt(aExt, picture);
    // With no owner, this slot is skipped by the ring walk and never reused.
    const std::int32_t slot = AddBmpInternal(picture, nullptr, TImageState::isNoCheck);
    if (slot < 0)
        return -1;
    std::u16string key = FoldExt(aExt);
    const auto place = std::lower_bound(fExtIndexList.begin(),
                                        fExtIndexList.end(),
                                        key,
                                        [](const auto& aItem, const std::u16string& aKey) {
                                            return aItem.first < aKey;
                                        });
    // Inserting at the lower bound keeps the list sorted; when no slot was had, no key is stored
    // and the next call tries again.
    fExtIndexList.emplace(place, std::move(key), slot);
    return slot;
}

void TKyImageListIcon::GetIconFromPath(TKyFile& aFile)
{
    TKyPicture picture = EmptyPicture();
    fShell.GetShellIconFromPath(aFile.Path(), picture);
    // Placed as the entry's own ring slot, which can later be reused; if placing fails, the entry
    // keeps isNoCheck.
    AddBmpInternal(picture, &aFile, TImageState::isChecking);
}

std::int32_t TKyImageListIcon::DefaultFolder()
{
    // A failed placement stores -1, so the next call tries again.
    if (fDefaultFolderIndex >= 0)
        return fDefaultFolderIndex;
    TKyPicture picture = EmptyPicture();
    fShell.GetShellIconDefaultFolder(picture);
    fDefaultFolderIndex = AddBmpInternal(picture, nullptr, TImageState::isNoCheck);
    return fDefaultFolderIndex;
}

void TKyImageListIcon::GetIcon(TKyFile& aFile)
{
    // Only an entry still at isNoCheck is served; any other state means it was served already.
    const TImageState state = fSmallIcon ? aFile.SmallImageState() : aFile.LargeImageState();
    if (state != TImageState::isNoCheck)
        return;
    std::int32_t index = -1;
    if (aFile.IsFolder()) {
        // Only an entry whose attributes equal kAttrDirectory exactly shares the folder icon; a
        // folder with any other attribute bit set gets its own icon from its path.
        if (aFile.Attr() == kAttrDirectory) {
            index = DefaultFolder();
        } else {
            GetIconFromPath(aFile);
            return;
        }
    } else {
        // The first entry of an extension only places the shared icon; it takes it on its next call.
        index = FindExt(aFile.Ext());
        if (index < 0)
            GetIconFromExt(aFile.Ext());
    }
    // A shared slot has no owner, so a ring reuse never sends the entry back to isNoCheck.
    if (index >= 0)
        SetEntry(aFile, index, TImageState::isChecking);
}

void TKyImageListIcon::AddBmp(TKyFile& aFile, const TKyPicture& aBmp)
{
    // isYes stops GetIcon from replacing the thumbnail.
    AddBmpInternal(aBmp, &aFile, TImageState::isYes);
}

void TKyImageListIcon::AddFromImageList(const TKyImageListIcon& aImageList, std::int32_t aIndex)
{
    if (aImageList.Width() != fWidth || aImageList.Height() != fHeight)
        return;
    TKyPicture picture = EmptyPicture();
    // An empty or out-of-range source index still uses up a slot, filled with a transparent
    // picture.
    if (const TKyPicture* source = aImageList.Picture(aIndex))
        picture = *source;
    AddBmpInternal(picture, nullptr, TImageState::isNoCheck);
}

} // namespace vexa
