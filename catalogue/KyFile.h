#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/KyFileExtras.h"
#include "catalogue/KyFileTypes.h"
#include "support/KyLargeMemory.h"
#include "support/KyStream.h"

namespace vexa
{

class TKyFile;
class TKyFileList;
class TKyTextPool;

// A list of entries, in huge pages once it holds millions (see KyLargeMemory.h).
using TKyFileVector = TKyLargeVector<TKyFile*>;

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

    bool IsFolder() const noexcept { return (fAttrByte & kAttrDirectory) != 0; }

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

    // A folder's count is kept with its child list: files, most entries, need none.
    std::int32_t SubFileCount() const
    {
        return fChildFiles ? FolderSubFileCount() : HasExtras() ? Extras().SubFileCount : 1;
    }
    void SetSubFileCount(std::int32_t aValue)
    {
        if (fChildFiles || aValue != 1 || HasExtras())
            StoreSubFileCount(aValue);
    }

    // The search key (for a root: the display name of its search folder).
    std::u16string_view Name() const noexcept
    {
        return {(fTextLayout & kKeyInName) ? fText : fText + NameLength(), KeyLength()};
    }
    // The lower-case extension with its dot; empty for folders and names without a dot.
    std::u16string_view Ext() const noexcept;
    // The name the file system reports (for a root: its full path).
    std::u16string_view DataName() const noexcept { return {fText, NameLength()}; }

    TKyFileData Data() const;
    void SetData(const TKyFileData& aData); // the key is emptied and the extension taken from the new name
    std::int64_t Size() const noexcept { return fSize; }
    void SetSize(std::int64_t aValue) noexcept { fSize = aValue; }
    TDateTime CreationTime() const noexcept { return fCreationTime; }
    TDateTime LastWriteTime() const noexcept { return fLastWriteTime; }
    std::uint32_t Attr() const { return HasExtras() && Extras().Attr != 0 ? Extras().Attr : fAttrByte; }
    void SetAttr(std::uint32_t aValue)
    {
        fAttrByte = static_cast<std::uint8_t>(aValue);
        if (aValue > UINT8_MAX || HasExtras())
            StoreWideAttr(aValue);
    }

    void SetDataName(std::u16string_view aName); // keeps the key; the extension follows the new name
    void SetName(std::u16string_view aKey); // the search key or display name
    // All three texts at once (the views may point into the entry's current texts); stored in aPool when
    // given (the catalogue's entries), else owned by the entry.
    void SetTexts(std::u16string_view aName,
                  std::u16string_view aKey,
                  std::u16string_view aExt,
                  TKyTextPool* aPool = nullptr);
    // The data without its name; the texts stay.
    void SetFileData(std::int64_t aSize, TDateTime aCreationTime, TDateTime aLastWriteTime, std::uint32_t aAttr)
    {
        fSize = aSize;
        fCreationTime = aCreationTime;
        fLastWriteTime = aLastWriteTime;
        SetAttr(aAttr);
    }

    // Display data, kept among the entry's extras (see TKyFileExtras); all defaults until set.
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
    TKyFileDisplay Display() const { return HasExtras() ? Extras().Display : TKyFileDisplay{}; }
    template<typename Change>
    void ChangeDisplay(Change aChange)
    {
        ChangeExtras([&](TKyFileExtras& aExtras) {
            aChange(aExtras.Display);
        });
    }
    // The entry's place in its catalogue's name order; kNoNameRank once its key changed since.
    std::uint32_t NameRank() const noexcept { return fNameRank; }
    void SetNameRank(std::uint32_t aValue) noexcept { fNameRank = aValue; }
    std::int32_t ListIndex() const noexcept { return fListIndex; }
    void SetListIndex(std::int32_t aValue) noexcept { fListIndex = aValue; }

    TKyFileVisibleState VisibleState() const noexcept
    {
        return static_cast<TKyFileVisibleState>(fShown & kVisibleStateBits);
    }
    // Every entry below becomes vsError first; then this one takes aValue, except that vsHide never turns vsError.
    void SetVisibleState(TKyFileVisibleState aValue);

    // The full path: the root's path, then each name down to this one, joined by '/'. No trailing '/',
    // except that the root '/' stays '/'.
    std::u16string Path() const;
    // The folder chain from the inside out, for sorting: see the folder column and the path columns.
    std::u16string RevPath() const;
    // The text of the folder column.
    std::u16string Folder() const;
    // The same without a copy; valid while the entry and its parent keep their names.
    std::u16string_view FolderView() const noexcept;

    // The first five fields of a catalogue-file record.
    void SaveToStream(TKyWriteStream& aStream) const;
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);

private:
    // Room for the few entries with texts too long for the lengths below: their three lengths as 32-bit numbers
    // in front of the texts.
    static constexpr std::size_t kLongHeaderUnits = 6;
    std::size_t NameLength() const noexcept { return (fTextLayout & kLongTexts) ? LongLength(0) : fNameLength; }
    std::size_t KeyLength() const noexcept { return (fTextLayout & kLongTexts) ? LongLength(1) : fKeyLength; }
    std::size_t ExtLength() const noexcept { return (fTextLayout & kLongTexts) ? LongLength(2) : fExtLength; }
    std::size_t LongLength(std::size_t aWhich) const noexcept;
    char16_t* TextBlock() const noexcept { return (fTextLayout & kLongTexts) ? fText - kLongHeaderUnits : fText; }
    std::int32_t FolderSubFileCount() const noexcept;
    void StoreSubFileCount(std::int32_t aValue);
    void StoreWideAttr(std::uint32_t aValue);
    void MakeChildList();
    void StoreVisibleState(TKyFileVisibleState aValue) noexcept
    {
        fShown = static_cast<std::uint8_t>((fShown & ~kVisibleStateBits) | static_cast<std::uint8_t>(aValue));
    }
    template<typename Field>
    void SetDisplayField(Field TKyFileDisplay::*aField, Field aValue)
    {
        ChangeDisplay([&](TKyFileDisplay& aDisplay) {
            aDisplay.*aField = aValue;
        });
    }
    bool HasExtras() const noexcept { return (fShown & kHasExtras) != 0; }
    TKyFileExtras Extras() const { return StoredExtras(this); }
    template<typename Change>
    void ChangeExtras(Change aChange)
    {
        TKyFileExtras extras = HasExtras() ? Extras() : TKyFileExtras{};
        aChange(extras);
        if (!HasExtras() && extras == TKyFileExtras{})
            return;
        const bool stored = StoreExtras(this, extras);
        fShown = static_cast<std::uint8_t>((fShown & ~kHasExtras) | (stored ? kHasExtras : 0));
    }

    TKyFile* fParent = nullptr; // not owned; none for a search-folder root
    // Created with the first child; the list owns no entry and keeps the subtree count.
    std::unique_ptr<TKyFileList> fChildFiles;
    char16_t* fText = nullptr; // reported name, then the key unless it begins the name, then the extension
                               // unless it ends the name; owned with kOwnsText, else in the catalogue's pool
    std::int64_t fSize = 0;
    TDateTime fCreationTime = 0;
    TDateTime fLastWriteTime = 0;
    std::int32_t fListIndex = 0; // serial number while the catalogue file is written or read
    std::uint32_t fNameRank = kNoNameRank; // see NameRank
    // In UTF-16 units; with kLongTexts in front of the texts instead.
    std::uint16_t fNameLength = 0;
    std::uint16_t fKeyLength = 0;
    std::uint8_t fExtLength = 0;
    std::uint8_t fAttrByte = 0; // the attributes' low byte, which holds every attribute a scan records
    // Flags are kept in whole bytes, written whole: a bit field's first write would read the fresh page of a new
    // block first, and so fault twice.
    // How the texts lie, set together with them.
    enum : std::uint8_t {
        kExtIsNameTail = 1, // the extension is the last units of the reported name
        kKeyInName = 2, // the key is the first units of the reported name
        kOwnsText = 4,
        kLongTexts = 8, // a length does not fit its field
    };
    std::uint8_t fTextLayout = kExtIsNameTail | kKeyInName;
    // The visible state, and whether the extras table holds something for the entry (mostly once it is shown).
    enum : std::uint8_t { kVisibleStateBits = 3, kHasExtras = 4 };
    std::uint8_t fShown = static_cast<std::uint8_t>(TKyFileVisibleState::vsNormal);
};

// The last path component of aPath: the text after its last '/' (empty for "/" and paths ending in '/').
std::u16string_view LastPathComponent(std::u16string_view aPath) noexcept;
// Appends aPiece and one '/' after it unless it already ends in one: how paths join names.
void AppendWithDelimiter(std::u16string& aOut, std::u16string_view aPiece);
// The lower-case extension of a file name: from its last '.' on, ASCII letters lowered; empty without a dot.
std::u16string ExtensionOf(std::u16string_view aName);
// The same into aExt (replacing its contents).
void ExtensionInto(std::u16string_view aName, std::u16string& aExt);

} // namespace vexa
