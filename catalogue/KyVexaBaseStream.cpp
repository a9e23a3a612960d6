// Writing and reading the catalogue file.
#include <cstring>

#include "catalogue/KyCatalogueTexts.h"
#include "catalogue/KyVexaBase.h"
#include "support/KestrinUtil.h"

namespace vexa
{

namespace
{

constexpr std::uint8_t kFileVersion = 3;
constexpr char kMagic[4] = {'v', 'e', 'x', 'a'}; // written, never compared
constexpr std::size_t kSmallestRecord = 4 + 4 + 8 + 8 + 8 + 4; // empty name, attributes, size, two times, parent

std::size_t RecordSize(const TKyFile* aFile)
{
    return kSmallestRecord + 2 * aFile->DataName().size();
}

// The signed 32-bit number at the stream's position is negative; the stream does not move.
bool NextIsNegative(const TKyReadStream& aStream)
{
    return aStream.Remaining() >= 4 && (aStream.Current()[3] & 0x80) != 0;
}

// A stream text, telling a negative length from a file that ends too early.
bool ReadText(TKyReadStream& aStream, std::u16string& aText, std::u16string& aError)
{
    if (NextIsNegative(aStream)) {
        aError = texts::kNegativeLength;
        return false;
    }
    if (GetTextStream(aStream, aText))
        return true;
    aError = texts::kTruncated;
    return false;
}

bool Fail(std::u16string& aError, const char16_t* aText)
{
    aError = aText;
    return false;
}

} // namespace

void TVexaBase::SaveToStream(TKyWriteStream& aStream)
{
    std::size_t size = 64;
    for (const TKyFile* file : fRootFiles.Items())
        size += RecordSize(file);
    for (const TKyFile* file : fItems)
        size += RecordSize(file);
    aStream.Reserve(aStream.Size() + size);

    aStream.WriteBytes(kMagic, sizeof kMagic);
    aStream.WriteU8(kFileVersion);
    aStream.WriteDouble(fLastUpdate);
    aStream.WriteBool(IgnoreBigSmall);
    aStream.WriteBool(IgnoreZenHan);
    aStream.WriteBool(FileLimitation);
    aStream.WriteI32(FileLimitationCount);
    aStream.WriteBool(IncludeExtension);
    fRootDirs.SaveToStream(aStream);
    fRootFiles.SetStartIndex(0);
    fRootFiles.SaveToStream(aStream);
    // The roots got their serials above, so every parent serial is known when the entries are written.
    SetStartIndex(fRootFiles.Count());
    TKyFileList::SaveToStream(aStream);
}

TKyLoadStatus TVexaBase::LoadFromStream(TKyReadStream& aStream, std::u16string& aError)
{
    std::uint8_t version = 0;
    if (!aStream.Skip(sizeof kMagic) || !aStream.ReadU8(version) || !aStream.ReadDouble(fLastUpdate)
        || !aStream.ReadBool(IgnoreBigSmall) || !aStream.ReadBool(IgnoreZenHan) || !aStream.ReadBool(FileLimitation)
        || !aStream.ReadI32(FileLimitationCount) || !aStream.ReadBool(IncludeExtension)) {
        aError = texts::kTruncated;
        return TKyLoadStatus::Damaged;
    }
    const bool negativeFolderCount = NextIsNegative(aStream);
    if (!fRootDirs.LoadFromStream(aStream)) {
        aError = negativeFolderCount ? texts::kNegativeCount : texts::kTruncated;
        return TKyLoadStatus::Damaged;
    }
    if (version < kFileVersion)
        return TKyLoadStatus::OldVersion;

    std::vector<std::int32_t> rootParents;
    std::vector<std::int32_t> parents;
    if (!LoadFileListBlock(aStream, fRootFiles, true, rootParents, aError)
        || !LoadFileListBlock(aStream, *this, false, parents, aError) || !LinkAndCount(parents, aError)) {
        ClearFile();
        fRootFiles.ClearFile();
        fRootStore.clear();
        return TKyLoadStatus::Damaged;
    }
    // The roots show the display names of their search folders; with equal paths the later folder wins.
    for (int i = 0; i < fRootDirs.Count(); ++i) {
        for (TKyFile* root : fRootFiles.Items()) {
            if (root->DataName() == fRootDirs.Values(i))
                root->SetName(fRootDirs.Keys(i));
        }
    }
    SetSortState(TKySortType::stDate, false);
    BuildNameOrder();
    PrepareSearch();
    return TKyLoadStatus::Loaded;
}

bool TVexaBase::LoadFileListBlock(TKyReadStream& aStream,
                                  TKyFileList& aList,
                                  bool aRoots,
                                  std::vector<std::int32_t>& aParentSerials,
                                  std::u16string& aError)
{
    std::int32_t count = 0;
    std::int32_t start = 0;
    if (!aStream.ReadI32(count) || !aStream.ReadI32(start))
        return Fail(aError, texts::kTruncated);
    if (count < 0)
        return Fail(aError, texts::kNegativeCount);
    if (static_cast<std::size_t>(count) > aStream.Remaining() / kSmallestRecord)
        return Fail(aError, texts::kTruncated);
    aList.SetStartIndex(start);
    aList.Reserve(static_cast<std::size_t>(count));
    aParentSerials.resize(static_cast<std::size_t>(count));
    TKyFileData data;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!ReadText(aStream, data.Name, aError))
            return false;
        if (!aStream.ReadU32(data.Attr) || !aStream.ReadI64(data.Size) || !aStream.ReadDouble(data.CreationTime)
            || !aStream.ReadDouble(data.LastWriteTime) || !aStream.ReadI32(aParentSerials[static_cast<std::size_t>(i)]))
            return Fail(aError, texts::kTruncated);
        // A name with a delimiter would make the entry's path point somewhere else.
        if (aRoots ? data.Name.empty() : !IsUsableFileName(data.Name))
            return Fail(aError, texts::kBadName);
        if (aRoots && aParentSerials[static_cast<std::size_t>(i)] != -1)
            return Fail(aError, texts::kRootWithParent);
        TKyFile* file = aRoots ? NewRootFile() : NewFile();
        if (aRoots) {
            file->SetData(data);
        } else {
            // Keys are made here, once, from the conditions read above.
            file->SetFileData(data.Size, data.CreationTime, data.LastWriteTime, data.Attr);
            SetTextsFromName(file, data.Name);
        }
        aList.AddFile(file);
    }
    return true;
}

bool TVexaBase::LinkAndCount(const std::vector<std::int32_t>& aParentSerials, std::u16string& aError)
{
    const std::int64_t start = StartIndex();
    const auto count = static_cast<std::int64_t>(fItems.size());
    const auto roots = static_cast<std::int64_t>(fRootFiles.Count());
    // Serials at or above the block's start name entries of the block; below it, roots.
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        const std::int64_t serial = aParentSerials[i];
        TKyFile* parent = nullptr;
        if (serial >= start && serial - start < count)
            parent = fItems[static_cast<std::size_t>(serial - start)];
        else if (serial < start && serial >= 0 && serial < roots)
            parent = fRootFiles.GetFile(static_cast<int>(serial));
        if (!parent || parent == fItems[i])
            return Fail(aError, texts::kBadParent);
        fItems[i]->SetParent(parent);
    }
    // Every entry must hang below a root: walk the tree from the roots; whatever is not reached sits in a loop.
    std::vector<TKyFile*> preorder;
    preorder.reserve(fItems.size());
    std::vector<TKyFile*> pending;
    for (auto it = fRootFiles.Items().rbegin(); it != fRootFiles.Items().rend(); ++it)
        pending.push_back(*it);
    while (!pending.empty()) {
        TKyFile* file = pending.back();
        pending.pop_back();
        if (file->Parent())
            preorder.push_back(file);
        if (const TKyFileList* children = file->ChildFiles())
            pending.insert(pending.end(), children->Items().rbegin(), children->Items().rend());
    }
    if (preorder.size() != fItems.size())
        return Fail(aError, texts::kParentLoop);
    // Counts are rebuilt; folder sizes are kept as stored.
    for (TKyFile* root : fRootFiles.Items())
        root->SetSubFileCount(1);
    for (TKyFile* file : fItems)
        file->SetSubFileCount(1);
    AddSubtreeTotals(preorder, false);
    return true;
}

} // namespace vexa
