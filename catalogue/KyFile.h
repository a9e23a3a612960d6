#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/KyFileDisplay.h"
#include "catalogue/KyFileTypes.h"
#include "support/KyStream.h"

namespace vexa
{

class TKyFileList;
class TKyTextPool;

inline constexpr std::uint32_t kNoNameRank = UINT32_MAX;

// One file or folder of the catalogue. The catalogue owns every entry; all other lists are views.
// Kept small: a catalogue holds millions of them, so the three texts share one buffer and the path texts
// are computed on demand.
class TKyFile final
{
public:
    TKyFile();
    ~TKyFile();
    TKyFile(const TKyFile&) = delete;
    TKyFile& operator=(const TKyFile&) = delete;

    bool IsFolder() const noexcept { return (fAttr & kAttrDirectory) != 0; }

    TKyFile* Parent() const noexcept { return fParent; }
    void SetParent(TKyFile* aValue); // also appends to aValue's child list; never removes from a former parent
    TKyFileList* ChildFiles() const noexcept { return fChildFiles.get(); }
    // A whole tree at once, as a catalogue file is read: each entry's parent set alone, in the entries' order in
    // memory, then each folder's children appended to its child list as one run.
    void SetParentAlone(TKyFile* aValue) noexcept { fParent = aValue; }
    void AppendChildren(std::span<TKyFile* const> aChildren);
    // Room for aCount children, as a scan knows them from the folder's listing: the child list then takes no
    // more memory than it needs. Nothing when aCount is 0 (the list is created with the first child).
    void ReserveChildren(std::size_t aCount);

    std::int32_t SubFileCount() const noexcept { return fSubFileCount; }
    void SetSubFileCount(std::int32_t aValue) noexcept { fSubFileCount = aValue; }

    // The search key (for a root: the display name of its search folder).
    std::u16string_view Name() const noexcept
    {
        return {(fTextLayout & kKeyInName) ? fText : fText + fNameLength, fKeyLength};
    }
    // The lower-case extension with its dot; empty for folders and names without a dot.
    std::u16string_view Ext() const noexcept;
    // The name the file system reports (for a root: its full path).
    std::u16string_view DataName() const noexcept { return {fText, fNameLength}; }

    TKyFileData Data() const;
    void SetData(const TKyFileData& aData); // the key is emptied and the extension taken from the new name
    std::int64_t Size() const noexcept { return fSize; }
    void SetSize(std::int64_t aValue) noexcept { fSize = aValue; }
    TDateTime CreationTime() const noexcept { return fCreationTime; }
    TDateTime LastWriteTime() const noexcept { return fLastWriteTime; }
    std::uint32_t Attr() const noexcept { return fAttr; }
    void SetAttr(std::uint32_t aValue) noexcept { fAttr = aValue; }

    void SetDataName(std::u16string_view aName); // keeps the key; the extension follows the new name
    void SetName(std::u16string_view aKey); // the search key or display name
    void SetExt(); // the extension from the reported name and the folder bit
    void SetNameAndExt(std::u16string_view aKey); // both at once, with one allocation
    // All three texts at once (the views may point into the entry's current texts); stored in aPool when
    // given (the catalogue's entries), else owned by the entry.
    void SetTexts(std::u16string_view aName,
                  std::u16string_view aKey,
                  std::u16string_view aExt,
                  TKyTextPool* aPool = nullptr);
    // The data without its name; the texts stay.
    void
    SetFileData(std::int64_t aSize, TDateTime aCreationTime, TDateTime aLastWriteTime, std::uint32_t aAttr) noexcept
    {
        fSize = aSize;
        fCreationTime = aCreationTime;
        fLastWriteTime = aLastWriteTime;
        fAttr = aAttr;
    }

    // Display data, kept apart from the entry (see TKyFileDisplay); all defaults until set.
    std::int32_t ExtNameIndex() const { return Display().ExtNameIndex; }
    void SetExtNameIndex(std::int32_t aValue) { SetDisplayField(&TKyFileDisplay::ExtNameIndex, aValue); }
    std::int32_t SmallImageIndex() const { return Display().SmallImageIndex; }
    void SetSmallImageIndex(std::int32_t aValue) { SetDisplayField(&TKyFileDisplay::SmallImageIndex, aValue); }
    std::int32_t LargeImageIndex() const { return Display().LargeImageIndex; }
    void SetLargeImageIndex(std::int32_t aValue) { SetDisplayField(&TKyFileDisplay::LargeImageIndex, aValue); }
    TImageState SmallImageState() const { return Display().SmallImageState; }
    void SetSmallImageState(TImageState aValue) { SetDisplayField(&TKyFileDisplay::SmallImageState, aValue); }
    TImageState LargeImageState() const { return Display().LargeImageState; }
    void SetLargeImageState(TImageState aValue) { SetDisplayField(&TKyFileDisplay::LargeImageState, aValue); }
    TKyFileDisplay Display() const { return fHasDisplay ? StoredDisplay(this) : TKyFileDisplay{}; }
    template<typename Change>
    void ChangeDisplay(Change aChange)
    {
        TKyFileDisplay display = Display();
        aChange(display);
        if (fHasDisplay || display != TKyFileDisplay{})
            fHasDisplay = StoreDisplay(this, display);
    }
    template<typename Field>
    void SetDisplayField(Field TKyFileDisplay::*aField, Field aValue)
    {
        ChangeDisplay([&](TKyFileDisplay& aDisplay) {
            aDisplay.*aField = aValue;
        });
    }
    // The entry's place in its catalogue's name order; kNoNameRank once its key changed since.
    std::uint32_t NameRank() const noexcept { return fNameRank; }
    void SetNameRank(std::uint32_t aValue) noexcept { fNameRank = aValue; }
    std::int32_t ListIndex() const noexcept { return fListIndex; }
    void SetListIndex(std::int32_t aValue) noexcept { fListIndex = aValue; }

    TKyFileVisibleState VisibleState() const noexcept { return fVisibleState; }
    // Every entry below becomes vsError first; then this one takes aValue, except that vsHide never turns vsError.
    void SetVisibleState(TKyFileVisibleState aValue);

    // The full path: the root's path, then each name down to this one, joined by '/'. No trailing '/',
    // except that the root '/' stays '/'.
    std::u16string Path() const;
    // The folder chain from the inside out, for sorting: see the folder column and the path columns.
    std::u16string RevPath() const;
    // The text of the folder column.
    std::u16string Folder() const;

    // The first five fields of a catalogue-file record.
    void SaveToStream(TKyWriteStream& aStream) const;
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);

private:
    TKyFile* fParent = nullptr; // not owned; none for a search-folder root
    std::unique_ptr<TKyFileList> fChildFiles; // created with the first child; the list owns no entry
    char16_t* fText = nullptr; // reported name, then the key unless it begins the name, then the extension
                               // unless it ends the name; owned with kOwnsText, else in the catalogue's pool
    std::int64_t fSize = 0;
    TDateTime fCreationTime = 0;
    TDateTime fLastWriteTime = 0;
    std::uint32_t fAttr = 0;
    std::int32_t fSubFileCount = 1;
    std::int32_t fListIndex = 0; // serial number while the catalogue file is written or read
    std::uint32_t fNameRank = kNoNameRank; // see NameRank
    std::uint32_t fNameLength = 0; // in UTF-16 units
    std::uint32_t fKeyLength = 0;
    std::uint32_t fExtLength = 0;
    // How the texts lie, set together with them: one byte, written whole (a bit field's first write would read
    // the fresh page of a new block first, and so fault twice).
    enum : std::uint8_t {
        kExtIsNameTail = 1, // the extension is the last fExtLength units of the reported name
        kKeyInName = 2, // the key is the first fKeyLength units of the reported name
        kOwnsText = 4,
    };
    std::uint8_t fTextLayout = kExtIsNameTail | kKeyInName;
    bool fHasDisplay = false; // display data is stored for this entry
    TKyFileVisibleState fVisibleState = TKyFileVisibleState::vsNormal;
};

// The last path component of aPath: the text after its last '/' (empty for "/" and paths ending in '/').
std::u16string_view LastPathComponent(std::u16string_view aPath) noexcept;
// The lower-case extension of a file name: from its last '.' on, ASCII letters lowered; empty without a dot.
std::u16string ExtensionOf(std::u16string_view aName);
// The same into aExt (replacing its contents).
void ExtensionInto(std::u16string_view aName, std::u16string& aExt);

} // namespace vexa
