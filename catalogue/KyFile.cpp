/*
 * Implements one catalogue entry. The name, the key and the extension are packed into one UTF-16
 * block, and path texts are built on demand by walking the parent chain. State that few entries
 * need (wide attributes, the sub-file count of an entry without a child list, display data) goes
 * through ChangeExtras into the shared extras table, and a folder's count moves to its child list
 * once that list exists. Every text change ends in SetTexts. SaveToStream and LoadFromStream write
 * and read a record's first five fields in the same order.
 */
#include "catalogue/KyFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "catalogue/KyFileList.h"
#include "catalogue/KyTextPool.h"
#include "support/KestrinUtil.h"

namespace vexa
{

namespace
{

constexpr char16_t kDelimiter = u'/';

char16_t LowerAscii(char16_t aUnit) noexcept
{
    // Only 'A' to 'Z' are lowered (+32 gives 'a' to 'z'); every other unit, full-width letters
    // included, is returned unchanged.
    return aUnit >= u'A' && aUnit <= u'Z' ? aUnit + 32 : aUnit;
}

std::size_t ExtensionStart(std::u16string_view aName) noexcept
{
    // The last dot counts only if no '/' follows it: "photo.JPG" gives 5, "dir.x/readme" gives its
    // length (no extension), ".bashrc" gives 0, so the whole name is the extension.
    const std::size_t dot = aName.find_last_of(u".");
    if (dot == std::u16string_view::npos)
        return aName.size();
    const std::size_t delimiter = aName.find_last_of(kDelimiter);
    if (delimiter != std::u16string_view::npos && delimiter > dot)
        return aName.size();
    return dot;
}

} // namespace

std::u16string_view LastPathComponent(std::u16string_view aPath) noexcept
{
    const std::size_t delimiter = aPath.find_last_of(kDelimiter);
    // For "/" the delimiter is at 0, so the result is the empty text after it.
    return delimiter == std::u16string_view::npos ? aPath : aPath.substr(delimiter + 1);
}

void AppendWithDelimiter(std::u16string& aOut, std::u16string_view aPiece)
{
    aOut.append(aPiece);
    // An empty piece still gets a '/', and a root path such as "/" is not doubled to "//".
    if (aPiece.empty() || aPiece.back() != kDelimiter)
        aOut.push_back(kDelimiter);
}

void ExtensionInto(std::u16string_view aName, std::u16string& aExt)
{
    aExt.assign(aName.substr(ExtensionStart(aName)));
    // The extension is lowered in place after the copy, so the name itself keeps its case.
    std::transform(aExt.begin(), aExt.end(), aExt.begin(), LowerAscii);
}

std::u16string ExtensionOf(std::u16string_view aName)
{
    std::u16string ext;
    ExtensionInto(aName, ext);
    return ext;
}

// A catalogue holds millions of entries: every byte here is a megabyte per million, and one entry a cache line.
static_assert(sizeof(void*) != 8 || sizeof(TKyFile) <= 64);

namespace
{

// A folder's child list, which also keeps the folder's subtree count.
class TKyChildList final : public TKyFileList
{
public:
    // Overwritten by MakeChildList with the count the entry had before its list existed.
    std::int32_t SubFileCount = 1;
};

} // namespace

TKyFile::TKyFile() = default;
TKyFile::~TKyFile()
{
    // Pooled text belongs to the pool. TextBlock steps back over a long header, so delete[] gets
    // the pointer that new[] returned.
    if (fTextLayout & kOwnsText)
        delete[] TextBlock();
    // Storing all defaults erases the table row, so a later entry at the same address does not
    // inherit these extras.
    if (HasExtras())
        StoreExtras(this, {});
}

std::int32_t TKyFile::FolderSubFileCount() const noexcept
{
    // Requires fChildFiles. The cast holds because MakeChildList is the only place that creates
    // the list, and it always makes a TKyChildList.
    return static_cast<const TKyChildList*>(fChildFiles.get())->SubFileCount;
}

void TKyFile::StoreSubFileCount(std::int32_t aValue)
{
    if (fChildFiles)
        static_cast<TKyChildList*>(fChildFiles.get())->SubFileCount = aValue;
    else
        ChangeExtras([&](TKyFileExtras& aExtras) {
            aExtras.SubFileCount = aValue;
        });
}

void TKyFile::MakeChildList()
{
    if (fChildFiles)
        return;
    // The count is read before the list is set; afterwards SubFileCount would read the new list's
    // default of 1.
    const std::int32_t count = SubFileCount();
    auto list = std::make_unique<TKyChildList>();
    list->SubFileCount = count;
    fChildFiles = std::move(list);
    // Resetting to the default lets ChangeExtras drop the table row when nothing else is kept
    // there.
    ChangeExtras([](TKyFileExtras& aExtras) {
        aExtras.SubFileCount = 1;
    }); // now kept with the list
}

void TKyFile::StoreWideAttr(std::uint32_t aValue)
{
    ChangeExtras([&](TKyFileExtras& aExtras) {
        // A value that fits the byte is stored as 0, so the extras can become all defaults; Attr()
        // then falls back to fAttrByte.
        aExtras.Attr = aValue > UINT8_MAX ? aValue : 0;
    });
}

std::size_t TKyFile::LongLength(std::size_t aWhich) const noexcept
{
    std::uint32_t length = 0;
    // The lengths lie at units 0, 2 and 4 of the header, which is only char16_t-aligned, so memcpy
    // is used instead of a uint32_t read.
    std::memcpy(&length, fText - kLongHeaderUnits + 2 * aWhich, sizeof length);
    return length;
}

void TKyFile::SetParent(TKyFile* aValue)
{
    fParent = aValue;
    if (!aValue)
        return;
    // The list is created before the append. The child is only added, so setting the same parent
    // twice lists it twice.
    aValue->MakeChildList();
    aValue->fChildFiles->AddFile(this);
}

void TKyFile::AppendChildren(std::span<TKyFile* const> aChildren)
{
    if (aChildren.empty())
        return;
    MakeChildList();
    fChildFiles->AddFiles(aChildren);
}

void TKyFile::ReserveChildren(std::size_t aCount)
{
    if (aCount == 0)
        return;
    MakeChildList();
    // The room is added to the children already listed, not counted from zero.
    fChildFiles->Reserve(fChildFiles->Items().size() + aCount);
}

std::u16string_view TKyFile::Ext() const noexcept
{
    // Example: name "Photo.jpg", key "photo.jpg", ext ".jpg". The key differs in case, so it
    // follows the name; the extension is the name's tail, at 9 - 4 = 5.
    if (fTextLayout & kExtIsNameTail)
        return {fText + NameLength() - ExtLength(), ExtLength()};
    // Example: name "photo.JPG", key "photo.jpg" (kept in the name), ext ".jpg" (not the tail).
    // The block is "photo.JPG.jpg", so the extension starts at 9 + 0.
    return {fText + NameLength() + ((fTextLayout & kKeyInName) ? 0 : KeyLength()), ExtLength()};
}

void TKyFile::SetTexts(std::u16string_view aName,
                       std::u16string_view aKey,
                       std::u16string_view aExt,
                       TKyTextPool* aPool)
{
    // Key and extension usually repeat a part of the name (a lower-case name, its lower-case extension);
    // then they take no room of their own.
    const bool keyInName = aName.starts_with(aKey);
    // An empty key or extension always matches, so folders and entries with no key store no units
    // for them.
    const bool extIsNameTail = aName.ends_with(aExt);
    // These limits are those of fNameLength and fKeyLength (16 bits) and fExtLength (8 bits).
    const bool longTexts = std::max(aName.size(), aKey.size()) > UINT16_MAX || aExt.size() > UINT8_MAX;
    // The length check applies only with long texts; otherwise every length already fits in 32
    // bits.
    if (longTexts && std::max({aName.size(), aKey.size(), aExt.size()}) > UINT32_MAX)
        throw std::length_error("text too long for a catalogue entry");
    const std::size_t header = longTexts ? kLongHeaderUnits : 0;
    const std::size_t total = header + aName.size() + (keyInName ? 0 : aKey.size()) + (extIsNameTail ? 0 : aExt.size());
    // A pool block is not owned. An owned block is at least one unit long, even when all texts are
    // empty.
    char16_t* block = aPool ? aPool->Allocate(total) : new char16_t[std::max<std::size_t>(total, 1)];
    if (longTexts) {
        const std::uint32_t lengths[3] = {static_cast<std::uint32_t>(aName.size()),
                                          static_cast<std::uint32_t>(aKey.size()),
                                          static_cast<std::uint32_t>(aExt.size())};
        std::memcpy(block, lengths, sizeof lengths);
    }
    // fText points past the header; TextBlock and LongLength step back by kLongHeaderUnits to
    // reach it.
    char16_t* text = block + header;
    char16_t* out = std::copy(aName.begin(), aName.end(), text);
    if (!keyInName)
        out = std::copy(aKey.begin(), aKey.end(), out);
    if (!extIsNameTail)
        std::copy(aExt.begin(), aExt.end(), out);
    if (fTextLayout & kOwnsText)
        delete[] TextBlock(); // only now: the views may have pointed into it
    fText = text;
    // With long texts the short fields stay 0, and the length getters read the header instead.
    fNameLength = longTexts ? 0 : static_cast<std::uint16_t>(aName.size());
    fKeyLength = longTexts ? 0 : static_cast<std::uint16_t>(aKey.size());
    fExtLength = longTexts ? 0 : static_cast<std::uint8_t>(aExt.size());
    fTextLayout = static_cast<std::uint8_t>((extIsNameTail ? kExtIsNameTail : 0) | (keyInName ? kKeyInName : 0)
                                            | (aPool ? 0 : kOwnsText) | (longTexts ? kLongTexts : 0));
    // The key may have changed, so any earlier place in the name order no longer holds.
    fNameRank = kNoNameRank;
}

TKyFileData TKyFile::Data() const
{
    return {fSize, fCreationTime, fLastWriteTime, Attr(), std::u16string(DataName())};
}

void TKyFile::SetData(const TKyFileData& aData)
{
    fSize = aData.Size;
    fCreationTime = aData.CreationTime;
    fLastWriteTime = aData.LastWriteTime;
    SetAttr(aData.Attr);
    // A folder gets no extension even when its name has a dot.
    const std::u16string ext = IsFolder() ? std::u16string() : ExtensionOf(aData.Name);
    // The empty key starts every name, so Name() becomes empty and the block holds only the name
    // and, when it is not the tail, the extension.
    SetTexts(aData.Name, {}, ext);
}

void TKyFile::SetDataName(std::u16string_view aName)
{
    const std::u16string ext = IsFolder() ? std::u16string() : ExtensionOf(aName);
    // Name() points into the current block; SetTexts copies it before freeing that block.
    SetTexts(aName, Name(), ext);
}

void TKyFile::SetName(std::u16string_view aKey)
{
    // DataName and Ext also point into this entry's block, which is safe for the same reason.
    SetTexts(DataName(), aKey, Ext());
}

void TKyFile::SetVisibleState(TKyFileVisibleState aValue)
{
    // Iterative: folder chains can be thousands deep.
    if (fChildFiles) {
        // A stack of descendants, visited depth-first. Hidden entries keep vsHide; all others
        // become vsError.
        TKyFileVector pending(fChildFiles->Items().begin(), fChildFiles->Items().end());
        while (!pending.empty()) {
            TKyFile* file = pending.back();
            pending.pop_back();
            if (file->VisibleState() != TKyFileVisibleState::vsHide)
                file->StoreVisibleState(TKyFileVisibleState::vsError);
            if (file->fChildFiles)
                pending.insert(pending.end(), file->fChildFiles->Items().begin(), file->fChildFiles->Items().end());
        }
    }
    if (VisibleState() == TKyFileVisibleState::vsHide && aValue == TKyFileVisibleState::vsError)
        return;
    StoreVisibleState(aValue);
}

std::u16string TKyFile::Path() const
{
    std::vector<const TKyFile*> chain;
    std::size_t length = 0;
    for (const TKyFile* file = this; file; file = file->fParent) {
        chain.push_back(file);
        // Plus one unit per name for its delimiter, so the reserve covers the whole path.
        length += file->NameLength() + 1;
    }
    std::u16string path;
    path.reserve(length);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        AppendWithDelimiter(path, (*it)->DataName());
    // Example: root "/home", child "a". The join gives "/home/a/", and the trailing '/' is removed
    // to give "/home/a". A lone root "/" has length 1 and is kept.
    if (path.size() > 1)
        path.pop_back();
    return path;
}

std::u16string TKyFile::RevPath() const
{
    if (!fParent) {
        if (!IsFolder())
            return std::u16string(LastPathComponent(DataName()));
        std::u16string revPath;
        AppendWithDelimiter(revPath, DataName());
        return revPath;
    }
    std::u16string revPath;
    if (IsFolder())
        AppendWithDelimiter(revPath, DataName());
    // Example: root "/home/u", folder "docs", file "x.txt". The file skips its own name and gets
    // "docs/" then "u", giving "docs/u". The folder "docs" gives the same "docs/u".
    const TKyFile* ancestor = fParent;
    for (; ancestor->fParent; ancestor = ancestor->fParent)
        AppendWithDelimiter(revPath, ancestor->DataName());
    revPath.append(LastPathComponent(ancestor->DataName()));
    return revPath;
}

std::u16string TKyFile::Folder() const
{
    return std::u16string(FolderView());
}

std::u16string_view TKyFile::FolderView() const noexcept
{
    // A root shows the last component of its key, which for a root is its display name.
    if (!fParent)
        return LastPathComponent(Name());
    // Below a root, the folder is the root path's last component; deeper down it is the parent's
    // own name.
    if (!fParent->fParent)
        return LastPathComponent(fParent->DataName());
    return fParent->DataName();
}

void TKyFile::SaveToStream(TKyWriteStream& aStream) const
{
    // LoadFromStream reads these fields in this order, so the two methods must change together.
    SetTextStream(aStream, DataName());
    aStream.WriteU32(Attr());
    aStream.WriteI64(fSize);
    aStream.WriteDouble(fCreationTime);
    aStream.WriteDouble(fLastWriteTime);
}

bool TKyFile::LoadFromStream(TKyReadStream& aStream)
{
    TKyFileData data;
    // The reads stop at the first failure, and the entry stays unchanged when one fails.
    if (!GetTextStream(aStream, data.Name) || !aStream.ReadU32(data.Attr) || !aStream.ReadI64(data.Size)
        || !aStream.ReadDouble(data.CreationTime) || !aStream.ReadDouble(data.LastWriteTime))
        return false;
    // SetData empties the key and takes the extension from the name that was read.
    SetData(data);
    return true;
}

} // namespace vexa
