#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/KyFileTypes.h"
#include "support/KyPicture.h"

namespace vexa
{

class TKyFile;

// The desktop's icons, drawn centred into a picture the caller made at the wanted size; pixels around the icon
// stay. The window wires in the shell helpers; tests use a fake. Main thread only.
class TKyShellIconProvider
{
public:
    virtual ~TKyShellIconProvider() = default;
    virtual void GetShellIconFromPath(std::u16string_view aPath, TKyPicture& aBmp) = 0; // the item itself
    virtual void GetShellIconFromExt(std::u16string_view aExt, TKyPicture& aBmp) = 0; // by name only (".txt")
    virtual void GetShellIconDefaultFolder(TKyPicture& aBmp) = 0;
};

// The pictures of the result list and the folder tree: CountLimit slots of one size. Slots hold fixed pictures,
// shared icons (one per extension, one for plain folders) and per-entry pictures; once all slots were used,
// per-entry slots are reused oldest first and their former entries sent back to isNoCheck. Main thread only.
// The entries it has served must stay alive until Clear or SetIconSize.
class TKyImageListIcon final
{
public:
    static constexpr std::int32_t CountLimit = 4800;

    explicit TKyImageListIcon(TKyShellIconProvider& aShell); // 16 x 16, empty
    TKyImageListIcon(const TKyImageListIcon&) = delete;
    TKyImageListIcon& operator=(const TKyImageListIcon&) = delete;

    // Empties the list entirely, fixed pictures included.
    void SetIconSize(std::int32_t aWidth, std::int32_t aHeight);
    // Forgets per-entry and shared pictures, keeps the first FixedCount slots. Entries are not touched.
    void Clear();
    // Gives aFile its first picture if it has none yet.
    void GetIcon(TKyFile& aFile);
    // Places a thumbnail for aFile and marks it isYes; a picture of another size is ignored.
    void AddBmp(TKyFile& aFile, const TKyPicture& aBmp);
    // Copies picture aIndex of aImageList into the next slot as a permanent picture; nothing for another size.
    void AddFromImageList(const TKyImageListIcon& aImageList, std::int32_t aIndex);
    // Slot of the shared folder icon, made on first use; -1 when no slot could be had.
    std::int32_t DefaultFolder();

    std::int32_t Width() const noexcept { return fWidth; }
    std::int32_t Height() const noexcept { return fHeight; }
    bool SmallIcon() const noexcept { return fSmallIcon; }
    std::int32_t Count() const noexcept { return CountLimit; }
    std::int32_t CountInternal() const noexcept { return fCountInternal; }
    // The picture in a slot; nullptr for a blank slot or an index out of range.
    const TKyPicture* Picture(std::int32_t aIndex) const;
    // The entry that owns a slot's picture; nullptr for a permanent or unused slot.
    const TKyFile* SlotOwner(std::int32_t aIndex) const;

    std::int32_t FixedCount = 0; // leading slots with fixed pictures, kept by Clear

private:
    // The slot used, or -1 when nothing was placed (another size, or every slot permanent).
    std::int32_t AddBmpInternal(const TKyPicture& aBmp, TKyFile* aFile, TImageState aState);
    std::int32_t GetIconFromExt(std::u16string_view aExt);
    void GetIconFromPath(TKyFile& aFile);
    std::int32_t FindExt(std::u16string_view aExt) const; // slot, or -1
    TKyPicture EmptyPicture() const; // of the list's size, every pixel 0
    void SetEntry(TKyFile& aFile, std::int32_t aIndex, TImageState aState) const; // the fields this list serves

    TKyShellIconProvider& fShell;
    std::int32_t fWidth = 16;
    std::int32_t fHeight = 16;
    std::int32_t fCountInternal = 0; // pictures placed so far; grows past CountLimit, slot = count mod CountLimit
    std::vector<std::pair<std::u16string, std::int32_t>> fExtIndexList; // ASCII-folded extension -> slot, sorted
    std::vector<TKyFile*> fFileList; // owner per slot in slot order, not owned; nullptr: permanent
    bool fSmallIcon = true; // serves the entries' small fields; else their large ones
    std::int32_t fDefaultFolderIndex = -1; // -1: not made yet
    std::vector<std::unique_ptr<TKyPicture>> fImages; // CountLimit slots; nullptr: blank (kept lazily)
};

} // namespace vexa
